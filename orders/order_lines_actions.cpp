// The actions of the order lines window.

#include "orders/order_lines_actions.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/processing_log.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "orders/order.h"
#include "orders/order_cleanup.h"
#include "orders/order_lines_model.h"
#include "orders/order_routines.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;
namespace of = order_fields;

namespace order_lines {

namespace {

// Only the first button counts as yes; the second button and Esc both come back as false.
bool Yes(QObject *owner, const QString &question, int defaultButton)
{
    return AskYesNo(owner, 2, QString(), question, defaultButton) == kChoiceFirst;
}

// Calling an empty std::function throws std::bad_function_call, so optional window callbacks
// without a result go through here.
void Call(const std::function<void()> &f)
{
    if (f) {
        f();
    }
}

// The cell exit runs before the save, so a refused cell value stops the action before anything is
// stored. A window without exitCell passes that step, but one without save makes the whole call
// false.
bool ExitAndSave(TLinesWindowActions &window, int exitMode)
{
    if (window.exitCell && !window.exitCell(exitMode)) {
        return false;
    }
    return window.save && window.save(1);
}

// The message of a job that this version does not have.
void ReportJobMissing(TLinesJobKind kind)
{
    QString text;
    switch (kind) {
    case TLinesJobKind::Stickers:
        text = u"Het afdrukken van RAK-stickers is in deze versie nog niet beschikbaar. Er is "
                 "niets gewijzigd."_s;
        break;
    case TLinesJobKind::PickList:
        text = u"Het afdrukken van de raaplijst is in deze versie nog niet beschikbaar. Er is "
                 "niets gewijzigd."_s;
        break;
    // Print, Preview and Requeue share this text.
    default:
        text = u"Het afdrukken en verzenden van aanvoerbrieven is in deze versie nog niet "
                 "beschikbaar. Er is niets "
                 "gewijzigd."_s;
        break;
    }
    ShowGlyphMessage(2, text, QStringList(), 10);
}


// Tells the user itself when no hook is installed, so callers just return. They call it ahead of
// the cell exit and save, which keeps an unavailable action free of side effects.
bool JobAvailable(TLinesJobKind kind)
{
    if (DeliveryNoteJobHook()) {
        return true;
    }
    ReportJobMissing(kind);
    return false;
}

// Packs all the hook gets besides the owner: the model itself is not passed on, so a job that
// needs the lines has to find them stored.
TLinesJob JobOf(
    TOrderLinesModel &model, TLinesWindowActions &window, TLinesJobKind kind, int selection)
{
    TLinesJob job;
    job.kind = kind;
    job.company = model.Company();
    job.orderNumber = model.OrderNumber();
    // Selection 0 means none and becomes an empty string, while 12 becomes "12".
    job.selection = selection == 0 ? QString() : QString::number(selection);
    job.caption = window.caption;
    // Items 0 to 99 are created empty first, because the switches below are put at the fixed
    // positions 60 and 99.
    for (int i = 0; i <= 99; ++i) {
        job.keys.Add(QString());
    }
    if (kind == TLinesJobKind::Preview) {
        // The preview shows the order's letters, those printed before too,
        // and never queues anything.
        job.keys.Put(60, u"N"_s);
        job.keys.Put(99, u"J"_s);
    } else {
        job.keys.Put(60, window.printAndQueueSwitch);
        job.keys.Put(99, u"N"_s);
    }
    // For the other kinds done and started stay empty, so a hook must test them before calling.
    if (kind == TLinesJobKind::Stickers) {
        job.done = window.stickersDone;
        job.started = window.jobStarted;
    }
    return job;
}

// The hook is tested here as well, since PrintPickingList can be called from outside without a
// JobAvailable check before it.
bool RunJob(TOrderLinesModel &model, TLinesWindowActions &window, TLinesJobKind kind, int selection)
{
    const TLinesJobHook &hook = DeliveryNoteJobHook();
    if (!hook) {
        ReportJobMissing(kind);
        return false;
    }
    return hook(window.owner, JobOf(model, window, kind, selection));
}

void StoreCartTotals(TOrderLinesModel &model)
{
    TDbList tables;
    if (!OpenDbfTbls(nullptr, { TableIdORDER }, false, tables)) {
        return;
    }
    // The totals come from the model's memory and each is rounded to a whole number on its own.
    // When ORDER cannot be opened the order keeps its old totals without a message.
    const TOrderLineTotals &totals = model.Totals();
    SetOrderCartTotals(tables.GetTable(TableIdORDER), model.Company(), model.OrderNumber(),
        int(RoundToInteger(totals.carts)), int(RoundToInteger(totals.layers)),
        int(RoundToInteger(totals.thirdCount)));
}

// Runs the action and always re-enters the cell afterwards.
template <class F> void WithCell(TLinesWindowActions &window, F action)
{
    // Whether the action returns or throws, enterCell follows once, and an exception still reaches
    // the caller. The caller must have called leaveCell beforehand.
    try {
        action();
    } catch (...) {
        Call(window.enterCell);
        throw;
    }
    Call(window.enterCell);
}

} // namespace

TLinesJobHook &DeliveryNoteJobHook()
{
    // Created empty on the first call and returned by reference, so assigning to the result
    // installs the hook for all later calls.
    static TLinesJobHook hook;
    return hook;
}

QString PrintLogLine(const QString &company, const QString &orderNumber,
    const QString &oneLetterSwitch, const QString &printAndQueueSwitch)
{
    // Company and order number are joined without a separator: "01" and "12345" give "0112345".
    return u"Afdrukken AVBrf order: "_s + company + orderNumber + u" - EK1B:"_s + oneLetterSwitch
        + u" - KZNP:"_s + printAndQueueSwitch;
}

void WeekOfOrderDate(
    const QString &orderDateYmd, const QString &orderDate, QDate &monday, QDate &sunday)
{
    QDate date = QDate::fromString(orderDateYmd.trimmed(), u"yyyyMMdd"_s);
    if (!date.isValid()) {
        // Qt reads a two-digit year as 19yy, so years before 1950 move up a century: "06-03-24" is
        // read as 1924 and becomes 2024, while "06-03-50" stays 1950.
        date = QDate::fromString(orderDate.trimmed(), u"dd-MM-yy"_s);
        if (date.isValid() && date.year() < 1950) {
            date = date.addYears(100);
        }
    }
    if (!date.isValid()) {
        monday = sunday = QDate();
        return;
    }
    // dayOfWeek runs from 1 for Monday to 7 for Sunday. Wednesday 6 March 2024 is day 3, so 2 days
    // go off to Monday 4 March, and the Sunday is 10 March. A Sunday goes back 6 days, not
    // forward.
    monday = date.addDays(1 - date.dayOfWeek());
    sunday = monday.addDays(6);
}

void PrintButtonClick(TOrderLinesModel &model, TLinesWindowActions &window)
{
    if (!JobAvailable(TLinesJobKind::Print) || !ExitAndSave(window, 2)) {
        return;
    }
    if (model.Setup().PackageSwitch(33)) {
        // The trolley numbers go on the letters: no print without them.
        if (!window.openTrolleyNumbers) {
            ShowGlyphMessage(2,
                u"Het venster Invoer stapelwagennummers is in deze versie nog niet beschikbaar. "
                  "Er is "
                  "niets afgedrukt."_s,
                QStringList(), 10);
            return;
        }
        window.openTrolleyNumbers();
    }
    // With switch 54 on, this click prints nothing itself: the chosen selection has to come back
    // through PrintOrderDeliveryNotes.
    if (!model.Setup().PackageSwitch(54)) {
        PrintOrderDeliveryNotes(model, window, 0);
    } else if (window.openPrinterSelection) {
        // Printed once a selection is chosen; Esc there prints nothing.
        window.openPrinterSelection(999);
    }
}

// Does not save: the caller must have stored the lines already, as PrintButtonClick does. The
// result true says that a job was installed, not that the job reported success.
bool PrintOrderDeliveryNotes(TOrderLinesModel &model, TLinesWindowActions &window, int selection)
{
    if (!JobAvailable(TLinesJobKind::Print)) {
        return false;
    }
    AppendProcessingLog(PrintLogLine(
        model.Company(), model.OrderNumber(), window.oneLetterSwitch, window.printAndQueueSwitch));
    RunJob(model, window, TLinesJobKind::Print, selection);
    if (window.notifyOwner) {
        window.notifyOwner(10);
    }
    StoreCartTotals(model);
    // Closing comes last, because the steps above still use the window's callbacks and the model.
    Call(window.closeWindow);
    return true;
}

void CartLoadingButtonClick(TOrderLinesModel &, TLinesWindowActions &window)
{
    // No JobAvailable check is needed, as this opens a window and starts no print job.
    if (ExitAndSave(window, 2)) {
        Call(window.openCartLoading);
    }
}

bool DeleteLineButtonClick(TOrderLinesModel &model, TLinesWindowActions &window, int row)
{
    if (!Yes(window.owner, u"Wilt u de regel wissen?"_s, 1)) {
        return false;
    }
    Call(window.leaveCell);
    bool cleared = false;
    try {
        TOrderLine line = model.Rows().Read(row);
        bool go = true;
        // A delete message is sent only for a line that was already printed or has a send status;
        // any other line is cleared without one.
        if (!line.Trimmed(lf::kLetterPrinted).isEmpty()
            || !line.Trimmed(lf::kSendStatus).isEmpty()) {
            // The second question comes only when sending fails, and its default button is 2
            // instead of 1, so that clearing the line anyway takes a deliberate choice.
            if (!model.SendLineDeleteMessage(row)) {
                go = Yes(window.owner,
                    u"Verwijderbericht is niet verstuurd. Wilt u de regel toch wissen?"_s, 2);
            }
            // The first copy dates from before the message call, which works on the row in the
            // model, so the row is read again.
            line = model.Rows().Read(row);
        }
        if (go) {
            // The line leaves the window; its records go at the next save.
            line.Clear();
            model.Rows().Write(row, line);
            model.Modified = true;
            Call(window.markModified);
            cleared = true;
        }
    } catch (...) {
        model.RecomputeOrderLines();
        Call(window.enterCell);
        throw;
    }
    // Runs when the user keeps the line too, and the catch above does the same, so the model is
    // recomputed before the cell is entered again on each path.
    model.RecomputeOrderLines();
    Call(window.enterCell);
    return cleared;
}

void PreviewButtonClick(TOrderLinesModel &model, TLinesWindowActions &window)
{
    if (!JobAvailable(TLinesJobKind::Preview)) {
        return;
    }
    Call(window.leaveCell);
    WithCell(window, [&] {
        // A window that only shows its order writes nothing: the preview
        // of unchanged lines is the preview of the stored order.
        const bool unchanged = window.modified && !window.modified();
        // Unchanged lines skip the save. Without a modified callback the lines count as changed
        // and must pass the save before the preview starts.
        if (unchanged || (window.save && window.save(1))) {
            RunJob(model, window, TLinesJobKind::Preview, 0);
        }
    });
}

void ResendButtonClick(TOrderLinesModel &model, TLinesWindowActions &window)
{
    // Only status "Z" may be queued again. The status becomes "K" at the end of this function, so
    // a second click is refused until the order has "Z" again.
    if (model.WindowStatus() != QLatin1String("Z")) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(
                u"Opnieuw klaarzetten EAB niet mogelijk. Deze order is (nog) niet gewijzigd."_s,
                QStringList(), true, 10);
        }
        return;
    }
    if (!JobAvailable(TLinesJobKind::Requeue)) {
        return;
    }
    if (!Yes(window.owner, u"Wilt u deze order klaarzetten voor verzending?"_s, 1)) {
        return;
    }
    Call(window.leaveCell);
    // A refused save puts the user back in the cell; past this point the window is closed, so the
    // cell is not entered again.
    if (!window.save || !window.save(1)) {
        Call(window.enterCell);
        return;
    }
    // The status is stored before the job, which gets no model and can only find it in the tables,
    // and once more afterwards as "K".
    model.StoreOrderLetterStatus();
    RunJob(model, window, TLinesJobKind::Requeue, 0);
    model.SetWindowStatus(u"K"_s);
    model.StoreOrderLetterStatus();
    if (window.notifyOwner) {
        window.notifyOwner(10);
    }
    Call(window.closeWindow);
}

// The window stays open here: the job reports back through the done and started callbacks that
// JobOf hands over for this kind.
void StickersButtonClick(TOrderLinesModel &model, TLinesWindowActions &window)
{
    if (!JobAvailable(TLinesJobKind::Stickers) || !ExitAndSave(window, 10)) {
        return;
    }
    Call(window.leaveCell);
    RunJob(model, window, TLinesJobKind::Stickers, 0);
}

void PickListButtonClick(TOrderLinesModel &model, TLinesWindowActions &window)
{
    if (!JobAvailable(TLinesJobKind::PickList)) {
        return;
    }
    Call(window.leaveCell);
    if (!ExitAndSave(window, 10)) {
        return;
    }
    // The pick list has its own switch, 55, and search code 998, which tells the selection window
    // to continue with PrintPickingList rather than the delivery notes.
    if (!model.Setup().PackageSwitch(55)) {
        PrintPickingList(model, window, 0);
    } else if (window.openPrinterSelection) {
        // Printed once a selection is chosen; Esc there prints nothing.
        window.openPrinterSelection(998);
    }
}

bool PrintPickingList(TOrderLinesModel &model, TLinesWindowActions &window, int selection)
{
    return RunJob(model, window, TLinesJobKind::PickList, selection);
}

void ForecastButtonClick(TOrderLinesModel &model, TLinesWindowActions &window, int row)
{
    // Tested before leaveCell, so the current cell is left alone when there is no window to open.
    if (!window.openForecast) {
        ShowGlyphMessage(2,
            u"Het venster Verkoopprognose is in deze versie nog niet beschikbaar."_s, QStringList(),
            10);
        return;
    }
    Call(window.leaveCell);
    WithCell(window, [&] {
        QDate monday;
        QDate sunday;
        // An order date that cannot be read gives two invalid dates, and these are passed to the
        // forecast as they are.
        WeekOfOrderDate(model.HeaderField(of::kOrderDateYmd), model.HeaderField(of::kOrderDate),
            monday, sunday);
        if (window.openForecast) {
            window.openForecast(model.HeaderField(of::kBuyer),
                model.Rows().Read(row).Get(lf::kProduct), monday, sunday);
        }
    });
}

void DeleteOrder(TOrderLinesModel &model, TLinesWindowActions &window)
{
    Call(window.leaveCell);
    // The three answers differ: Esc returns to the cell, the second button closes the window
    // without deleting, and the first deletes the order and then closes.
    const int answer = AskYesNo(window.owner, 2, QString(), u"Wilt u deze order verwijderen?"_s, 2);
    if (answer == kChoiceEsc) {
        Call(window.enterCell);
        return;
    }
    if (answer == kChoiceFirst) {
        TDbList tables;
        if (OpenDbfTbls(nullptr, { TableIdORDREG }, false, tables)) {
            // The delete messages are made before DeleteAll, while the order's lines can still be
            // read from ORDREG.
            CreateOrderDeleteMessages(window.owner, tables.GetTable(TableIdORDREG),
                model.OrderKey(), IsDirectSale(model.SalesMethod()));
        }
        model.DeleteAll();
        // Both the model's flag and the window's own changes are dropped before closing, so that
        // the close finds nothing to store for the deleted order.
        model.Modified = false;
        Call(window.discardChanges);
        if (window.notifyOwner) {
            window.notifyOwner(2);
        }
    }
    Call(window.closeWindow);
}

} // namespace order_lines
