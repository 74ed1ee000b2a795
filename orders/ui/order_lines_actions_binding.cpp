// The save and the action buttons of the order lines window.

#include "orders/ui/order_lines_actions_binding.h"

#include "core/globals_qzt.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "orders/order.h"
#include "orders/order_lines_actions.h"
#include "orders/order_lines_save.h"
#include "orders/order_neighbours.h"
#include "orders/ui/cart_window.h"
#include "orders/ui/order_lines_window.h"
#include "windows/ui/child_window.h"

#include <QPointer>
#include <QPushButton>

namespace of = order_fields;
namespace lf = order_line_fields;

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

bool SaveWindow(TOrdrTbl &window, int mode)
{
    const bool stored = order_lines::CheckAndSaveLines(window.Model(), &window.Tables(), mode);
    if (stored) {
        window.Modified = false;
    }
    return stored;
}

// A field of the company record (BEDRF), trimmed; empty when not found.
QString CompanyField(TOrdrTbl &window, int field)
{
    TDbfTb *company = window.Tables().GetTable(TableIdBEDRF);
    TDbList own;
    if (company == nullptr && OpenDbfTbls(nullptr, { TableIdBEDRF }, false, own)) {
        company = own.GetTable(TableIdBEDRF);
    }
    if (company == nullptr || field > company->FieldCount()) {
        return QString();
    }
    TIndexScope scope(*company, 1);
    const QString key[1] = { window.Model().Company() };
    return company->FindKeyValues(key) ? company->GetFieldPadded(field).trimmed() : QString();
}

order_lines::TLinesWindowActions ActionsOf(TOrdrTbl &window)
{
    order_lines::TLinesWindowActions actions;
    QPointer<TAlgChldVen> venster = window.Venster;
    actions.owner = venster.data();
    actions.caption = venster ? venster->windowTitle() : QString();
    actions.printAndQueueSwitch = CompanyField(window, 69);
    const QString own = window.Model().HeaderField(of::kOneLetter).trimmed();
    actions.oneLetterSwitch = own.isEmpty() ? CompanyField(window, 68) : own;
    actions.exitCell = [&window](int mode) {
        int nextColumn = 0;
        int nextRow = 0;
        return window.CellExit(window.CurrentColumn, window.CurrentRow, mode, nextColumn, nextRow);
    };
    actions.leaveCell = [&window] { window.LeaveCell(); };
    actions.enterCell = [&window, venster] {
        if (venster) {
            window.EnterCell();
        }
    };
    actions.save = [&window](int mode) { return SaveWindow(window, mode); };
    actions.notifyOwner = [&window, venster](int mode) {
        if (window.OnChosen && window.Maker) {
            window.OnChosen(venster.data(), window.Model().Header(), mode);
        }
    };
    actions.closeWindow = [venster] {
        if (venster) {
            venster->close();
        }
    };
    actions.openCartLoading = [&window, venster] {
        QStringList values;
        const TStrList &header = window.Model().Header();
        for (int i = 0; i < header.Count(); ++i) {
            values << header.Get(i);
        }
        const int top = venster ? venster->y() + venster->height() / 2 : 0;
        const int left = venster ? venster->x() : 0;
        OpenCartLoadingWindow(window.Eignr.data(), venster.data(), top, left, values, 1,
            venster ? venster->windowTitle() : QString());
    };
    if (const auto &open = OrderNeighbourServices().openTrolleyNumbers) {
        actions.openTrolleyNumbers = [&window, venster, open] {
            open(venster.data(), window.Model().Company(), window.Model().OrderNumber());
        };
    }
    actions.markModified = [&window] { window.Modified = true; };
    actions.discardChanges = [&window] { window.Modified = false; };
    return actions;
}

} // namespace

void InstallOrderLinesStore()
{
    TOrdrTbl::OrderLinesStoreHook() = [](TOrdrTbl &window) { return SaveWindow(window, 1); };
}

void DeleteOrderOfLinesWindow(TOrdrTbl &window)
{
    auto actions = ActionsOf(window);
    order_lines::DeleteOrder(window.Model(), actions);
}

void AddOrderLinesActionButtons(TOrdrTbl &window)
{
    QPushButton *after = window.DeleteButton();
    QWidget *bar = window.ButtonBar();
    if (after == nullptr || bar == nullptr) {
        return;
    }
    const bool handHeld = GetGlobalsQZT().HandHeldMode;
    const bool queues = CompanyField(window, 69) == QLatin1String("J");
    struct TButton {
        const char *caption;
        const char *shortCaption;
        std::function<void(TOrdrTbl &)> run;
    };
    using namespace order_lines;
    const std::vector<TButton> buttons = {
        { queues ? "&Afdrukken + Klaarzetten" : "&Afdrukken", queues ? "&Afdr.+Klrz." : "&Afdr.",
            [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                PrintButtonClick(w.Model(), a);
            } },
        { "&Belading", "&Bel.",
            [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                CartLoadingButtonClick(w.Model(), a);
            } },
        { "&Wis regel", "&Wis",
            [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                DeleteLineButtonClick(w.Model(), a, w.UpperCount() + w.CurrentRow);
            } },
        { "Afdruk&voorbeeld", "&Voorb",
            [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                PreviewButtonClick(w.Model(), a);
            } },
        { "Herzenden", "&Herz",
            [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                ResendButtonClick(w.Model(), a);
            } },
        { "RAK-stickers", "&Stick",
            [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                StickersButtonClick(w.Model(), a);
            } },
        { "Raaplijst", "&Raapl",
            [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                PickListButtonClick(w.Model(), a);
            } },
        { "Prognose", "&Progn",
            [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                ForecastButtonClick(w.Model(), a, w.UpperCount() + w.CurrentRow);
            } },
    };
    int left = after->geometry().right() + 1;
    for (const TButton &b : buttons) {
        QPushButton *button = TAlgWrkr::AddButton(window.Venster.data(), bar,
            S(handHeld ? b.shortCaption : b.caption), after->width(), after->height(), left);
        button->setObjectName(S(b.caption).remove(QLatin1Char('&')));
        button->setVisible(
            window.MaySave || QString::fromUtf8(b.caption) == QLatin1String("Prognose"));
        QPointer<QPushButton> guard = button;
        auto run = b.run;
        QObject::connect(button, &QPushButton::clicked, &window, [&window, guard, run] {
            if (guard) {
                guard->setEnabled(false);
            }
            run(window);
            if (guard) {
                guard->setEnabled(true);
            }
        });
    }
}
