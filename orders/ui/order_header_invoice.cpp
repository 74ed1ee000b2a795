/*
 * Starts the invoice print for the order in an order window and brings the resulting number back
 * to it. StartOrderHeaderInvoice turns the header list into a selection of one order, gives it to
 * a TFactDruk job in a new child window and remembers that window per worker, so a repeated action
 * raises the running print. The callback can arrive after the worker has gone or moved to another
 * order, so it checks both before it writes.
 */
#include "orders/ui/order_header_invoice.h"

#include "core/message_logger.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "orders/order.h"
#include "orders/ui/invoice_documents.h"
#include "orders/ui/order_header_window.h"
#include "windows/ui/child_window.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <stdexcept>

namespace of = order_fields;

namespace {

// The invoice print window of each order window.
QHash<const QObject *, QPointer<TAlgChldVen>> &InvoiceWindows()
{
    static QHash<const QObject *, QPointer<TAlgChldVen>> windows;
    return windows;
}

QString Padded(const QString &text, int width)
{
    // With width 6, "123" becomes three blanks and 123; a longer text is cut to its first 6
    // characters.
    return text.trimmed().rightJustified(width, QLatin1Char(' '), true);
}

} // namespace

bool StartOrderHeaderInvoice(TOrdkMut &worker, const TStrList &header)
{
    if (!InvoiceWindows().contains(&worker)) {
        // Removes the entry with the worker, so a later worker at the same address does not find
        // an old window.
        QObject::connect(&worker, &QObject::destroyed, [item = static_cast<const QObject *>(&worker)] {
            InvoiceWindows().remove(item);
        });
    }
    const QPointer<TAlgChldVen> running = InvoiceWindows().value(&worker);
    if (running && !running->IsClosing()) {
        running->raise();
        running->activateWindow();
        return true;
    }
    const QString company = header.Get(of::kCompany).leftJustified(of::kCompanyWidth, QLatin1Char(' '), true);
    const QString orderNumber = Padded(header.Get(of::kOrderNumber), of::kOrderNumberWidth);
    bool ok = false;
    auto selection = std::make_unique<TRcSlTb>(worker.Venster.data(), ok, TableIdORDER);
    if (!ok) {
        return false;
    }
    const QString key[2] = { company, orderNumber };
    selection->ToggleSelection(key);

    QPointer<TOrdkMut> self(&worker);
    auto done = [self, company, orderNumber](const QString &number) {
        if (!self || number.trimmed().isEmpty()
            || self->GetFieldText(of::kCompany).leftJustified(of::kCompanyWidth, QLatin1Char(' '), true) != company
            || Padded(self->GetFieldText(of::kOrderNumber), of::kOrderNumberWidth) != orderNumber) {
            return;
        }
        self->SetFieldText(of::kInvoiceNumber, number);
    };
    QWidget *opener = worker.Venster.data();
    QWidget *main = opener;
    if (worker.Venster && worker.Venster->OwnerWindow() != nullptr) {
        main = worker.Venster->OwnerWindow();
    }
    // Just above the order window's bottom bar.
    const int top = opener != nullptr ? opener->y() + opener->height() * 2 / 3 : -1;
    auto *window = new TAlgChldVen(main);
    QPointer<TAlgChldVen> guard(window);
    auto *job = new TFactDruk(window, opener, top, opener != nullptr ? opener->windowTitle() : QString(), {}, 1,
        std::move(selection), std::move(done));
    window->Werker = job;
    // Registered before Start(), so a repeated action during the print already finds this window.
    InvoiceWindows()[&worker] = window;
    CloseWithOrderWindow(worker, window);
    job->Start();
    // The window may be closed and destroyed within Start(); the guard is then null and the action
    // reports failure.
    return !guard.isNull();
}

void BindOrderHeaderInvoice()
{
    OrderWindowHooks().printInvoice = [](TOrdkMut &worker, const TStrList &header, int) {
        return StartOrderHeaderInvoice(worker, header);
    };
}
