#pragma once

// What the header window of a received FlorEcom order (FEORD) decides
// without a widget: the reaction deadline and its countdown texts, the
// check of the handled status, the processing hook the main window installs
// and the booking of an order's stock.
//
// The deadline. FEORD 8 is the reaction date and 10 the reaction time
// ("hh:mm"); a reaction time before the order time (24) lies on the day
// after the reaction date, so that an order that came in at 23:45 and asks
// for an answer by 00:15 is not late before anyone could look at it.
//
// The stock. An order's accepted lines ("G" and "B") are booked once: the
// first processing of a handled order books them and stamps FEORD 54;
// later processings book nothing, and rejected or changed lines never. A
// booking that fails on a line undoes the lines booked before it, and the
// order stays unstamped, so the next processing books the whole order.
//
// Window thread only.

#include <QDateTime>
#include <QString>

#include <functional>

struct TStockMutation;

class QObject;

namespace fe_header {

// FEORD fields.
inline constexpr int kCompany = 1;
inline constexpr int kOrderId = 2;
inline constexpr int kOrderNumber = 3;
inline constexpr int kVersion = 4;
inline constexpr int kSender = 6;
inline constexpr int kBuyerName = 7;
inline constexpr int kReactionDate = 8;
inline constexpr int kReactionTime = 10;
inline constexpr int kHandled = 11;
inline constexpr int kAllAccepted = 12;
inline constexpr int kCartCount = 15;
inline constexpr int kRemark = 16;
inline constexpr int kBuyer = 17;
inline constexpr int kEmbedded = 18;
inline constexpr int kAddToOrder = 19;
inline constexpr int kDeliveryDate = 20;
inline constexpr int kCarrier = 23;
inline constexpr int kOrderTime = 24;
inline constexpr int kEmployee = 28;
inline constexpr int kCartType = 29;
inline constexpr int kResponseMade = 30;
inline constexpr int kConverted = 31;
inline constexpr int kTestOrder = 32;
inline constexpr int kResponseMessage = 36;
inline constexpr int kReplyAddress = 37;
inline constexpr int kExportFlag = 38;
inline constexpr int kDocumentType = 40;
inline constexpr int kLineParties = 53;
// "J" once the order's accepted lines were booked on the stock.
inline constexpr int kStockBooked = 54;

} // namespace fe_header

// The reaction deadline; invalid when the reaction date is blank or cannot
// be read. A blank or unreadable time counts as 00:00.
QDateTime FeReactionDeadline(const QString &reactionDate, const QString &reactionTime, const QString &orderTime);

// The countdown beside the reaction time once an order is loaded: "Te laat"
// (the deadline's day is past, or less than a minute is left today), "Nog 1
// minuut", "Nog " n " minuten", "Volgende dag" (a later day); empty without
// a deadline.
QString FeReactionCountdown(const QDateTime &deadline, const QDateTime &now);
// The countdown on leaving the reaction time: "Nog " + the minutes
// right-aligned in 4 + " minu(u)t(en)" while above 0 today, else as above.
QString FeReactionCountdownOnLeaving(const QDateTime &deadline, const QDateTime &now);

// FEORD 11 takes "N", "J" and "U".
bool FeHandledStatusAccepted(const QString &value);

// Runs the message processor of the main window in its FlorEcom mode (the
// order responses and the conversion of handled orders) with the main
// window's run counter; true when the pass ran without error. Installed by
// the main window; empty where there is none.
using TFeOrderProcessing = std::function<bool()>;
TFeOrderProcessing &FeOrderProcessingHook();

// Books the stock of the order's accepted lines once (see above): the line's
// product with its pieces (FEORDR 26) and its packaging's stock product with
// its packages (29), under the stock switch of the system settings (INSTEL
// 22). Answers the number of the line whose booking failed (the lines before
// it undone), or 0: booked, booked before, not handled yet, or no such order.
// Throws std::runtime_error, with the Dutch text for the grower, when the
// tables cannot be opened (nothing booked) or when a line booked before the
// failing one could not be undone (the stock of those lines is off; they
// are named).
// `book` books one line (the tests' stand-in for a stock routine that
// refuses); empty: MutateProductStock.
using TFeStockBooking = std::function<bool(QObject *owner, int lockWindowId, bool force, int line,
                                           const TStockMutation &mutation)>;
int BookFeOrderStock(QObject *owner, int lockWindowId, const QString &company, const QString &orderId,
                     const QString &buyerGln, const TFeStockBooking &book = {});
// "De voorraad van het product van regel %s kon niet bijgewerkt worden."
QString FeStockFailureMessage(int lineNumber);
