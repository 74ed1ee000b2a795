#pragma once

// The cart loading of order lines (KARBEL): one record per cart and order
// line, numbered within the order (KBVNR) and carrying the cart number
// (KBNR), the packages and layers of the line on that cart, and the letter
// data the delivery-note print stamps into it. A record is removed when
// field 19 holds "J"; every other used record is live.
//
// Window thread only.

#include <QString>

class QObject;
class TDbfTb;

namespace cart_fields {
inline constexpr int kOrderKey = 1; // KBBDOR
inline constexpr int kOrderNumber = 2; // KBORNR
inline constexpr int kLineNumber = 3; // KBORVNR
inline constexpr int kSequence = 4; // KBVNR
inline constexpr int kCartNumber = 5; // KBNR
inline constexpr int kTrolley = 6; // KBID
inline constexpr int kPackages = 7; // KBATF
inline constexpr int kLayers = 8; // KBAL
inline constexpr int kLetterNumber = 9; // KBAVBRFNR
inline constexpr int kLetterVersion = 10; // KBAVBVN
inline constexpr int kCompany = 11; // KBBNR
inline constexpr int kPrinted = 12; // KBBRAFG
inline constexpr int kSendStatus = 13; // KBBRVERZ
inline constexpr int kMainLetter = 14; // KBBRHBBRF
inline constexpr int kRegistrationCode = 15; // KBRC
inline constexpr int kScanned = 16; // KBATXSC
inline constexpr int kPosition = 17; // KBORRNR
inline constexpr int kDocketMark = 18; // KBAFGAFB
inline constexpr int kRemoved = 19; // KBVWNAVZ
inline constexpr int kRfidNumber = 20; // KBRFID
inline constexpr int kRfidVersion = 21; // choice list "RFIDRVER"
inline constexpr int kVirtualLetter = 22; // KBVIRTBRF
inline constexpr int kFieldCount = 22;
} // namespace cart_fields

struct TCartLoadingLine {
    QString company;
    QString salesMethod;
    // The order's one-letter switch for box sales; handed on with the line
    // (the cart generation itself does not depend on it).
    bool cartLoadingSwitch = true;
    QString auctionLocation;
    QString auctionCode;
    QString letterNumber;
    double firstCart = 0;
    double layersPerCartStart = 0; // layers per cart - 1
    double packagesPerCart = 0; // layers per cart x packages per layer
    double carts = 0; // 1 when the line has none
    double layers = 0;
    double packages = 0;
    QString registrationCode;
    QString kind; // "D", "P", "P+D" or "L"
    QString position; // ORREGNR
    QString lineNumber; // ORVNR
    QString orderNumber;
};

// Brings the line's carts in line with its carts and loading: adds the
// missing cart numbers from the first cart number on, removes the surplus
// (a cart already sent stays as removed, so that its delete message can be
// made), renumbers the line's carts when the first cart number moved, and
// spreads the packages and layers over the carts. False for another line
// kind or when KARBEL cannot be used.
bool GenerateCartLoading(QObject *owner, TDbfTb *carts, const TCartLoadingLine &line);

// Starts the delete message (mode 4) of the cart's delivery note unless its
// send status is blank or "A" (never sent); true when a job was started.
bool CreateLetterDeleteMessage(QObject *owner, const QString &orderKey, const QString &letterNumber,
    const QString &sendStatus, const QString &letterVersion);

// The lowest KBVNR of the order not yet used in the run 1, 2, 3 ...
QString NextCartSequenceNumber(TDbfTb &carts, const QString &orderKey);
