#pragma once

// The rows of the cart-loading window (TKarBelTbl, orders/ui/cart_window.h)
// without a widget: the order's lines with their carts as rows of 29 cells,
// the line and cart totals, the checks of the editable cells and the save
// that writes the rows back into KARBEL.
//
// A row is either a line row (the ORDREG columns filled, with the line's
// first cart) or a cart-only row (the line columns blank) that belongs to
// the line row above it. Rows are loaded in line-position order, each line
// row followed by its further carts in KBVNR order.
//
// The save renumbers the order's records 1..n in row order. Fields that are
// no column (12-15 printed mark, send status, main letter, ORRC; 17-19
// ORREGNR copy, the delivery-docket mark, removed mark; 22 virtual letter)
// stay with their own cart: every row remembers in the hidden column 28 the
// KBVNR it was loaded from, and the save takes those fields from the
// records as they were stored before it began. A row the user added has no
// KBVNR there and starts with those fields blank.
//
// The window holds the application lock "ORDER:" + order key while it is
// open (LockItem()), so no other workstation edits the order's carts
// meanwhile. Window thread only.

#include <QString>

#include <array>
#include <vector>

class QObject;

namespace cart_columns {
inline constexpr int kKind = 0; // ORS
inline constexpr int kProduct = 1; // ORPRDZ
inline constexpr int kBuyerRemark = 2; // ORKPROPM
inline constexpr int kDescription = 3; // ORPROMS
inline constexpr int kPackaging = 4; // ORFUST
inline constexpr int kLinePackages = 5; // ORTFU
inline constexpr int kUnitsPerPackage = 6; // ORSTF
inline constexpr int kPackagesPerLayer = 7; // ORAFL
inline constexpr int kLayersPerCart = 8; // ORALK
inline constexpr int kLineCarts = 9; // ORAKAR
inline constexpr int kLineLayers = 10; // ORALAAG
inline constexpr int kCartNumber = 11; // KBNR
inline constexpr int kTrolley = 12; // KBID
inline constexpr int kPackages = 13; // KBATF
inline constexpr int kLayers = 14; // KBAL
inline constexpr int kLetterNumber = 15; // KBAVBRFNR
inline constexpr int kLetterVersion = 16; // KBAVBVN
inline constexpr int kScans = 17; // KBATXSC
inline constexpr int kRfid = 18; // KBRFID
inline constexpr int kRfidVersion = 19; // KARBEL field 21
inline constexpr int kMessageFile = 20; // OREDIF
inline constexpr int kMessageTime = 21; // OREDITIJD, hidden
inline constexpr int kLoadedPackages = 22; // hidden
inline constexpr int kLoadedLayers = 23; // hidden
inline constexpr int kOrderKey = 24; // ORBDOR, hidden
inline constexpr int kOrderNumber = 25; // ORID, hidden
inline constexpr int kLineNumber = 26; // ORVNR, hidden
inline constexpr int kPosition = 27; // ORREGNR, hidden
inline constexpr int kStoredSequence = 28; // the KBVNR the row was loaded from, hidden
inline constexpr int kCount = 29;
inline constexpr int kLastShown = 20;
} // namespace cart_columns

using TCartRow = std::array<QString, cart_columns::kCount>;

struct TCartTotals {
    double linePackages = 0;
    double lineLayers = 0;
    double lineCarts = 0;
    double cartPackages = 0;
    double cartLayers = 0;
};

class TCartLoadingRows {
public:
    // The order header values the window is opened with.
    TCartLoadingRows(const QString &company, const QString &orderNumber, const QString &buyer,
        const QString &date, const QString &time);

    QString OrderKey() const { return m_orderKey; }
    // "ORDER:" + order key.
    QString LockItem() const;
    // "Wijzigingen in Orders " + the order number.
    QString SaveQuestion() const;
    QString HeaderLeft(const QString &buyerName) const;
    QString HeaderRight() const;

    // Reads the order's lines and carts into rows; false when a table cannot
    // be opened.
    bool Load(QObject *owner);
    std::vector<TCartRow> &Rows() { return m_rows; }
    const TCartTotals &Totals() const { return m_totals; }
    // The width of a cart column's field in KARBEL as loaded (columns 11-19,
    // 22 and 23), 0 for the others.
    int CartColumnWidth(int column) const;

    // The check of a packages (13) or layers (14) cell: blank or text that
    // starts like a number is accepted (written back rounded, right-aligned);
    // other text is refused. Either way the cart total moves by the new
    // value minus the hidden loaded value, which then takes the new value.
    bool ExitQuantityCell(TCartRow &row, int column);
    // Blank, or a code of choice list "RFIDRVER".
    static bool IsKnownRfidVersion(QObject *owner, const QString &code);
    // "Ongelijk aantal fusten. " and/or "Ongelijk aantal legborden. ".
    QString Warning() const;

    // Writes the rows into KARBEL (see above) and blanks the order's records
    // beyond the last row written. False when KARBEL cannot be opened; a
    // record that cannot be written raises the table layer's error to the
    // caller (the window reports it and stays open), and the rows written
    // before it stay written.
    bool Save(QObject *owner, const std::vector<TCartRow> &rows);
    // Blanks every KARBEL record of the order.
    bool DeleteAll(QObject *owner);

private:
    QString m_company;
    QString m_orderNumber;
    QString m_orderKey;
    QString m_buyer;
    QString m_date;
    QString m_time;
    std::vector<TCartRow> m_rows;
    TCartTotals m_totals;
    std::array<int, cart_columns::kCount> m_widths {};
};
