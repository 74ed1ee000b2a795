#pragma once

// What the delivery docket decides apart from printing: the docket history
// record (ARCBON), the number of copies, and which loaded carts an
// incremental docket lists.
//
// Carts are marked as on a docket (KARBEL field 18, KBAFGAFB "J") only by a
// docket that went to paper and was not cancelled: a preview, a PDF or a
// cancelled run leaves them for the next docket.
//
// Window thread only; the functions work on open tables the caller owns.

#include <QString>
#include <QStringList>

#include <vector>

class TDbfTb;

namespace docket_archive_fields {
inline constexpr int kKind = 1; // "AFBON   "
inline constexpr int kCompany = 2;
inline constexpr int kOrderNumber = 3;
inline constexpr int kBuyer = 4;
inline constexpr int kSearchCode = 5; // OZCKPR
inline constexpr int kDeliveryDate = 6; // dd-mm-yy
inline constexpr int kDeliveryDateYmd = 7; // OILDTM
inline constexpr int kScript = 8; // memo: the printed docket
inline constexpr int kKindCompany = 9; // kind + company
inline constexpr int kFieldCount = 9;
inline constexpr int kByOrder = 6; // company, order number
} // namespace docket_archive_fields

namespace delivery_dockets {

inline constexpr const char *kDocketKind = "AFBON   ";

struct TDocketArchiveTexts {
    QString company;
    QString orderNumber;
    QString buyer;
    QString searchCode;
    QString auctionDateYmd; // OILDTM
};

// "dd-mm-yy" out of a "yyyymmdd" text (characters 7-8, 5-6 and 3-4).
QString DocketDateText(const QString &ymd);

// Writes (or overwrites) the history record of the order's docket with the
// printed lines.
void WriteDeliveryDocketArchive(TDbfTb &archive, const TDocketArchiveTexts &texts, const QStringList &scriptLines);

// The copies of one docket: the company's number (BEDRF field 13, rounded,
// at least 1) on the printer, one on every other output.
int DocketCopies(double companyCopies, bool toPrinter);

// Whether an incremental docket lists a cart of a product or delivery line:
// a scanned cart not yet on a docket, or any cart with "all carts".
bool ListsCart(double timesScanned, const QString &docketMark, bool allCarts);

// A cart of the docket, to be marked once the docket is on paper.
struct TDocketCart {
    QString orderKey;
    QString cartNumber;
    QString sequence; // KBVNR
};

// KBAFGAFB := "J" for each cart (KARBEL index 1 on order key and sequence);
// a cart that is gone or held elsewhere is passed over. Returns the number
// not marked.
int MarkCartsOnDocket(TDbfTb &carts, const std::vector<TDocketCart> &listed);

} // namespace delivery_dockets
