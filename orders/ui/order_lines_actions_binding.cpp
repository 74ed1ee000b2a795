// The save and the action buttons of the order lines window.

#include "orders/ui/order_lines_actions_binding.h"

#include "core/general/date_functions.h"
#include "core/globals_qzt.h"
#include "masters/company.h"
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

using namespace Qt::StringLiterals;

namespace of = order_fields;
namespace lf = order_line_fields;

namespace {

// Both the save action and the store hook come through here. The window's changed mark is cleared
// only after a successful store, so a refused save leaves it set.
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
    // The window's own table list goes first; the company table is opened separately only when
    // that list lacks it. The list "own" is declared at function level because the pointer taken
    // from it is used until the return.
    TDbfTb *company = window.Tables().GetTable(TableIdBEDRF);
    TDbList own;
    if (company == nullptr && OpenDbfTbls(nullptr, { TableIdBEDRF }, false, own)) {
        company = own.GetTable(TableIdBEDRF);
    }
    // A company table with fewer fields than asked for counts as having no value: with 68 fields,
    // field 68 is still read and field 69 gives an empty string.
    if (company == nullptr || field > company->FieldCount()) {
        return QString();
    }
    TIndexScope scope(*company, 1);
    const QString key[1] = { window.Model().Company() };
    // The field is read straight after the find, while the table still stands on the company's
    // record.
    return company->FindKeyValues(key) ? company->GetFieldPadded(field).trimmed() : QString();
}

// Bundles what the order line actions may ask of the window, so that they need not know the window
// class. Caption and switches are read at this moment, while the callbacks look at the window when
// they are called. Most callbacks hold the window by reference, so the result must not outlive it;
// the callers here build a new one for each action.
order_lines::TLinesWindowActions ActionsOf(TOrdrTbl &window)
{
    order_lines::TLinesWindowActions actions;
    QPointer<TAlgChldVen> venster = window.Venster;
    actions.owner = venster.data();
    actions.caption = venster ? venster->windowTitle() : QString();
    actions.printAndQueueSwitch = CompanyField(window, 69);
    const QString own = window.Model().HeaderField(of::kOneLetter).trimmed();
    // The order's own letter wins over the company's. With "N" in the header and "J" in company
    // field 68 the result is "N"; a header of only spaces gives "J".
    actions.oneLetterSwitch = own.isEmpty() ? CompanyField(window, 68) : own;
    // The next cell that ExitCell proposes is dropped; the action only needs to know whether the
    // current cell could be left.
    actions.exitCell = [&window](int mode) {
        int nextColumn = 0;
        int nextRow = 0;
        return window.ExitCell(window.CurrentColumn, window.CurrentRow, mode, nextColumn, nextRow);
    };
    actions.leaveCell = [&window] { window.LeaveCell(); };
    // An action may have closed the window before it returns to the cell, so nothing is entered
    // once the child window is gone.
    actions.enterCell = [&window, venster] {
        if (venster) {
            window.EnterCell();
        }
    };
    actions.save = [&window](int mode) { return SaveWindow(window, mode); };
    // Changes are kept in two marks, one on the window and one on the model; either is enough to
    // count as changed.
    actions.modified = [&window] { return window.Modified || window.Model().Modified; };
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
        // The cart window is placed from halfway down this window: at y 100 with height 600, top
        // becomes 400. Without a child window both positions are 0.
        const int top = venster ? venster->y() + venster->height() / 2 : 0;
        const int left = venster ? venster->x() : 0;
        OpenCartLoadingWindow(window.Eignr.data(), venster.data(), top, left, values, 1,
            venster ? venster->windowTitle() : QString());
    };
    // The action stays empty when no such service is installed. The callback keeps its own copy of
    // the service function, so it does not depend on this reference.
    if (const auto &open = OrderNeighbourServices().openTrolleyNumbers) {
        actions.openTrolleyNumbers = [&window, venster, open] {
            open(venster.data(), window.Model().Company(), window.Model().OrderNumber());
        };
    }
    if (const auto &open = OrderNeighbourServices().openSalesForecast) {
        actions.openForecast = [venster, open](const QString &buyer, const QString &product, const QDate &from,
                                   const QDate &to) { open(venster.data(), buyer, product, from, to); };
    }
    // The sticker run reports back to the window when it goes.
    actions.stickersDone = window.StickersDoneNotification();
    // Unlike the other callbacks this one holds a guarded pointer, so a job window reported after
    // the lines window is gone is ignored.
    actions.jobStarted = [guard = QPointer<TOrdrTbl>(&window)](QObject *jobWindow) {
        if (guard) {
            guard->StickersStarted(jobWindow);
        }
    };
    // Package switches 54 and 55 print through a printer selection chosen
    // first; the choice comes back through the window's ReceiveChoice.
    actions.openPrinterSelection = [&window](int searchCode) { window.OpenPrinterSelection(searchCode); };
    actions.markModified = [&window] { window.Modified = true; };
    actions.discardChanges = [&window] { window.Modified = false; };
    return actions;
}

} // namespace

// Lets code that knows only the window class store the lines through the same path as the save
// action, with mode 1.
void InstallOrderLinesStore()
{
    TOrdrTbl::OrderLinesStoreHook() = [](TOrdrTbl &window) { return SaveWindow(window, 1); };
}

// Continues a print that had to wait for a printer selection. The search code tells which print
// was waiting; another code prints nothing.
void PrintWithPrinterSelection(TOrdrTbl &window, int searchCode, int selection)
{
    auto actions = ActionsOf(window);
    if (searchCode == kPrinterSelectionDeliveryNotes) {
        order_lines::PrintOrderDeliveryNotes(window.Model(), actions, selection);
    } else if (searchCode == kPrinterSelectionPickList) {
        order_lines::PrintPickingList(window.Model(), actions, selection);
    }
}

void DeleteOrderOfLinesWindow(TOrdrTbl &window)
{
    auto actions = ActionsOf(window);
    order_lines::DeleteOrder(window.Model(), actions);
}

// Decides caption, width and visibility for each button without touching a window. Hidden buttons
// stay in the list, because AddOrderLinesActionButtons pairs the entries with its handlers by
// position. A new button must therefore go in the same place in both lists.
std::vector<TLinesWindowButton> LinesWindowButtons(const TLinesWindowButtonSwitches &sw)
{
    struct TButtonDef {
        const char *name;
        const char *caption;
        const char *shortCaption;
        double factor;
        double shortFactor;
        bool shown;
    };
    const bool letters = !sw.invoice && !sw.templateOrder;
    const TButtonDef definitions[] = {
        { "Afdrukken", sw.printStages ? "&Afdrukken + Klaarzetten" : "&Afdrukken", sw.printStages ? "&Afdr.+Klrz." : "&Afdr.",
            1.2, 1.5, letters && sw.printVisible },
        { "Belading", "&Belading", "&Bel.", 1.0, 0.75, letters && sw.cartLoading },
        { "Wis regel", "&Wis regel", "&Wis", 1.0, 0.75, true },
        { "Afdrukvoorbeeld", "Afdruk&voorbeeld", "&Voorb", 1.5, 0.75, !sw.invoice },
        { "Herzenden", "Herzenden", "&Herz", 1.0, 0.75, !sw.invoice },
        { "RAK-stickers", "RAK-stickers", "&Stick", 1.2, 0.75, sw.stickers },
        { "Raaplijst", "Raaplijst", "&Raapl", 1.2, 0.75, sw.stickers },
        { "Prognose", "Prognose", "&Progn", 1.2, 0.75, !sw.invoice },
    };
    std::vector<TLinesWindowButton> buttons;
    for (const TButtonDef &definition : definitions) {
        TLinesWindowButton button;
        // Only the caption depends on the hand-held mode. The name stays the same, so code can
        // recognise a button by it in both modes.
        button.caption = QString::fromUtf8(sw.handHeld ? definition.shortCaption : definition.caption);
        button.name = QString::fromUtf8(definition.name);
        button.widthFactor = sw.handHeld ? definition.shortFactor : definition.factor;
        // A window without write rights only forecasts.
        button.shown = definition.shown && (sw.writable || button.name == QLatin1String("Prognose"));
        buttons.push_back(button);
    }
    return buttons;
}

namespace {

// The print switches of the order's delivery date.
order_lines::TPrintSwitches PrintSwitchesOf(TOrdrTbl &window)
{
    order_lines::TOrderLinesModel &model = window.Model();
    // The sortable date field is preferred; when blank, the text date is converted to the same
    // yyyyMMdd form. A text that gives no date leaves it empty.
    QString dateYmd = model.HeaderField(of::kAuctionDateYmd).trimmed();
    if (dateYmd.isEmpty()) {
        const TDateTime date = TextToDate(model.HeaderField(of::kAuctionDate).trimmed());
        dateYmd = IsNoDate(date) ? QString() : DateTimeToQDate(date).toString(u"yyyyMMdd"_s);
    }
    std::array<bool, 8> company {};
    TDbfTb *companies = window.Tables().GetTable(TableIdBEDRF);
    // When the company's switches cannot be read, a null pointer is passed on instead of eight
    // false values, so that "unknown" differs from "all off".
    const bool read = companies != nullptr && GetCompanyOrderLineSwitches(companies, model.Company(), company);
    return order_lines::DecidePrintSwitches(dateYmd, ProgramToday().toString(u"yyyyMMdd"_s),
        model.Setup().PackageSwitch(58), read ? &company : nullptr, order_lines::IsClockSale(model.SalesMethod()));
}

} // namespace

// Called once the window has its delete button and button bar; without either nothing is added.
// Visibility is settled here, once, while each click builds its actions afresh.
void AddOrderLinesActionButtons(TOrdrTbl &window)
{
    QPushButton *after = window.DeleteButton();
    QWidget *bar = window.ButtonBar();
    if (after == nullptr || bar == nullptr) {
        return;
    }
    order_lines::TOrderLinesModel &model = window.Model();
    const order_lines::TPrintSwitches print = PrintSwitchesOf(window);
    TLinesWindowButtonSwitches switches;
    switches.handHeld = GetGlobalsQZT().HandHeldMode;
    switches.invoice = model.IsInvoice();
    switches.templateOrder = model.IsTemplate();
    switches.printVisible = print.printVisible;
    // Staging counts only where the delivery date allows it.
    switches.printStages = !switches.templateOrder && print.stagingAllowed
        && CompanyField(window, 69) == QLatin1String("J");
    switches.cartLoading = model.Setup().PackageSwitch(22);
    switches.stickers = model.Setup().PackageSwitch(20);
    switches.writable = window.MaySave;
    const std::vector<TLinesWindowButton> shapes = LinesWindowButtons(switches);
    // Widths are multiples of the save button, or of the delete button when there is none: a unit
    // of 80 with factor 1.2 gives 96 pixels.
    const int unit = window.SaveButton() != nullptr ? window.SaveButton()->width() : after->width();
    struct TButton {
        std::function<void(TOrdrTbl &)> run;
    };
    using namespace order_lines;
    // The order must match the definitions in LinesWindowButtons; swapping two entries in one list
    // would put a handler under the wrong caption.
    const std::vector<TButton> buttons = {
        { [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                PrintButtonClick(w.Model(), a);
            } },
        { [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                CartLoadingButtonClick(w.Model(), a);
            } },
        { [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                DeleteLineButtonClick(w.Model(), a, w.UpperCount() + w.CurrentRow);
            } },
        { [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                PreviewButtonClick(w.Model(), a);
            } },
        { [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                ResendButtonClick(w.Model(), a);
            } },
        { [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                StickersButtonClick(w.Model(), a);
            } },
        { [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                PickListButtonClick(w.Model(), a);
            } },
        { [](TOrdrTbl &w) {
                auto a = ActionsOf(w);
                ForecastButtonClick(w.Model(), a, w.UpperCount() + w.CurrentRow);
            } },
    };
    // QRect::right() is the last pixel inside the rectangle, hence the 1: a button at 100 with
    // width 80 ends at 179 and the next starts at 180.
    int left = after->geometry().right() + 1;
    QPointer<QPushButton> resend;
    for (std::size_t i = 0; i < buttons.size() && i < shapes.size(); ++i) {
        const TLinesWindowButton &shape = shapes[i];
        QPushButton *button = TAlgWrkr::AddButton(window.Venster.data(), bar, shape.caption,
            int(std::lround(unit * shape.widthFactor)), after->height(), left);
        button->setObjectName(shape.name);
        button->setVisible(shape.shown);
        if (shape.name == QLatin1String("Herzenden")) {
            resend = button;
        }
        // The handler may close the window and with it destroy the button, so the button is
        // checked again after the run.
        QPointer<QPushButton> guard = button;
        // Copied, because the handler list is local and gone by the time of a click.
        auto run = buttons[i].run;
        // "RAK-stickers" stays disabled while its run goes (the window
        // enables it again when the run reports back).
        const bool stickers = shape.name == QLatin1String("RAK-stickers");
        // The button is disabled during the run, so a second click cannot start the same action
        // while a dialog of the first is open.
        QObject::connect(button, &QPushButton::clicked, &window, [&window, guard, run, stickers] {
            if (guard) {
                guard->setEnabled(false);
            }
            run(window);
            if (guard) {
                guard->setEnabled(!(stickers && window.StickersRunning()));
            }
        });
    }
    // "Herzenden" only while the delivery note was changed after sending;
    // the status is looked at again whenever a button has run.
    if (resend) {
        resend->setEnabled(model.ResendEnabled());
        // Qt calls slots in the order they were connected, so this one runs after the button's own
        // handler above and sees the status that handler left. For "Herzenden" itself it also
        // overrules the enabling done there. Only buttons already on the bar are covered, so this
        // must come after the loop.
        for (QPushButton *button : bar->findChildren<QPushButton *>()) {
            QObject::connect(button, &QPushButton::clicked, resend.data(), [resend, &window] {
                if (resend && window.Venster) {
                    resend->setEnabled(window.Model().ResendEnabled());
                }
            });
        }
    }
}
