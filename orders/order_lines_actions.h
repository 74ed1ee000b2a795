#pragma once

// The actions of the order lines window (the buttons below its grid and
// what the framework and the header window call on it): printing the
// order's delivery notes, the cart loading, deleting one line, the print
// preview, re-queueing the electronic delivery note, cart stickers, the pick
// list, the sales forecast and deleting the whole order. (A changed header
// cancels the window through the framework, which stores the delivery-note
// status first: TOrdrTbl::Cancel.)
//
// The actions that print, preview or queue, and the one that opens the
// cart-loading window, first save the lines with their checks and do nothing
// more when that save is refused. What they need of the window (the cell
// exit, the save, the windows they open, closing) comes in
// TLinesWindowActions; the print jobs come from DeliveryNoteJobHook(), which
// the part that prints delivery notes installs. Until it is installed, an
// action that needs it says that this is not available in this version and
// changes nothing (not even a save).
//
// Window thread only.

#include "core/lists.h"

#include <QDate>
#include <QString>

#include <functional>

class QObject;

namespace order_lines {

class TOrderLinesModel;

// The jobs the actions start.
enum class TLinesJobKind {
    Print, // the delivery notes printed at once (mode 10)
    Preview, // the delivery-note preview
    Requeue, // the electronic delivery note queued again (mode 17)
    Stickers, // the cart stickers
    PickList, // the pick list
};

struct TLinesJob {
    TLinesJobKind kind = TLinesJobKind::Print;
    QString company;
    QString orderNumber;
    QString selection; // the printer selection (DRKSEL field 2), empty for none
    TStrList keys; // item 60 the print-and-queue switch, item 99 "N"
    QString caption; // the lines window's caption
    // The cart stickers only: the lines window's notification, to be called
    // when the started job goes, and the job's window once it was started.
    std::function<void()> done;
    std::function<void(QObject *jobWindow)> started;
};

// The installed print jobs; true when the job ran (or was started).
using TLinesJobHook = std::function<bool(QObject *owner, const TLinesJob &job)>;
TLinesJobHook &DeliveryNoteJobHook();

// What the actions need of the window. Empty members do nothing (a save
// that is not given refuses).
struct TLinesWindowActions {
    QObject *owner = nullptr;
    QString caption;
    // The order's print-and-queue switch (company field 69, "N" when the
    // window may not queue) and the one-letter switch (company field 68,
    // overridden by ORDER field 84).
    QString printAndQueueSwitch;
    QString oneLetterSwitch;
    // The cell exit of the current cell (mode 2 or 10); false refuses.
    std::function<bool(int mode)> exitCell;
    // Leaves and re-enters the current cell without its checks.
    std::function<void()> leaveCell;
    std::function<void()> enterCell;
    // The save with its checks (mode 1, 2 or 3).
    std::function<bool(int mode)> save;
    // Whether the window holds changes that are not stored; empty counts as
    // changed.
    std::function<bool()> modified;
    // The requesting window's callback: 2 deleted, 10 printed or queued.
    std::function<void(int mode)> notifyOwner;
    std::function<void()> closeWindow;
    // The windows the actions open.
    std::function<void()> openCartLoading;
    std::function<void()> openTrolleyNumbers;
    std::function<void(int searchCode)> openPrinterSelection; // 999 print, 998 pick list
    std::function<void(
        const QString &buyer, const QString &product, const QDate &from, const QDate &to)>
        openForecast;
    // The window changed (a line was removed), or holds nothing to store
    // any more (the order was deleted).
    std::function<void()> markModified;
    std::function<void()> discardChanges;
    // Handed to the cart-sticker job (TLinesJob::done and started).
    std::function<void()> stickersDone;
    std::function<void(QObject *jobWindow)> jobStarted;
};

// The text for VERW.LOG when the delivery notes of an order are printed.
QString PrintLogLine(const QString &company, const QString &orderNumber,
    const QString &oneLetterSwitch, const QString &printAndQueueSwitch);

// The Monday and Sunday of the week holding the order date (OIODTM,
// yyyymmdd; else OODTM, dd-mm-yy); invalid dates when neither can be read.
void WeekOfOrderDate(
    const QString &orderDateYmd, const QString &orderDate, QDate &monday, QDate &sunday);

// "&Afdrukken": save, trolley numbers with PAKKET 33, then print at once or
// (PAKKET 54) the printer selection first.
void PrintButtonClick(TOrderLinesModel &model, TLinesWindowActions &window);
// The print of the delivery notes with the printer selection (0 none): the
// VERW.LOG line, the job, the owner told, the cart totals stored, the window
// closed. False when the job is not available.
bool PrintOrderDeliveryNotes(TOrderLinesModel &model, TLinesWindowActions &window, int selection);
void CartLoadingButtonClick(TOrderLinesModel &model, TLinesWindowActions &window);
// "&Wis regel" on the logical row; true when the row was cleared.
bool DeleteLineButtonClick(TOrderLinesModel &model, TLinesWindowActions &window, int row);
void PreviewButtonClick(TOrderLinesModel &model, TLinesWindowActions &window);
void ResendButtonClick(TOrderLinesModel &model, TLinesWindowActions &window);
void StickersButtonClick(TOrderLinesModel &model, TLinesWindowActions &window);
void PickListButtonClick(TOrderLinesModel &model, TLinesWindowActions &window);
// The pick list with the printer selection (0 none).
bool PrintPickingList(TOrderLinesModel &model, TLinesWindowActions &window, int selection);
void ForecastButtonClick(TOrderLinesModel &model, TLinesWindowActions &window, int row);
// The framework's delete of this window: the whole order.
void DeleteOrder(TOrderLinesModel &model, TLinesWindowActions &window);

} // namespace order_lines
