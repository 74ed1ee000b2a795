#pragma once

// The sticker entry lists: before the pick, delivery, cart and transport
// stickers of a set of orders are printed, the carts of those orders
// (KARBEL) are turned into four lists of entries, one per sticker kind, in
// the order the stickers are to come out. Every entry is one fixed-width
// text (no separators):
//
//   registration code 1   KARBEL 15 width   decides in which registration-code
//                                           pass of the print run it prints
//   company               ORDER 1 width
//   order                 ORDER 2 width
//   cart                  KARBEL 5 width
//   registration code 2   KARBEL 15 width
//   line                  KARBEL 17 width   the line's ORREGNR
//   cart part             KARBEL 4 width
//   marker                5                 "     ", "1eRC " (the cart's first
//                                           registration code), "VlgRc" (a
//                                           following one) or the line kind +
//                                           "-Rgl" ("D-Rgl")
//   printed               ORDREG 62 width   what was printed before on this
//                                           kind, right-aligned, blank for 0
//
// The printed quantity is ORDREG 62 (pick), 64 (delivery), 63 (cart) and
// ORDER 67 (transport). TFilterLstSplitter takes an entry apart again.
//
// Sort modes 1 to 7 choose the order of the carts and what the registration
// codes of an entry hold (see BuildStickerLists in sticker_lists.cpp).
// Window thread only; the functions work on open tables the caller owns.

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class TDbfTb;

namespace stickers {

inline constexpr int kMarkerWidth = 5;
inline const QString kMarkerNone = QStringLiteral("     ");
inline const QString kMarkerFirstCode = QStringLiteral("1eRC ");
inline const QString kMarkerNextCode = QStringLiteral("VlgRc");

// The parts of an entry, each as the substring it holds (the printed
// quantity also as a number).
struct TStickerEntryParts {
    QString registrationCode1;
    QString company;
    QString orderNumber;
    QString cartNumber;
    QString registrationCode2;
    QString line;
    QString cartPart;
    QString marker;
    double printed = 0;
    QString printedText;
};

// The four lists of a run, each in the order its stickers print.
struct TStickerLists {
    QStringList transport;
    QStringList cart;
    QStringList delivery;
    QStringList pick;
};

} // namespace stickers

class TFilterLstSplitter {
public:
    // The widths in this order: registration code, printed, cart part,
    // line, cart, order, company.
    TFilterLstSplitter(int registrationCodeWidth, int printedWidth, int cartPartWidth, int lineWidth, int cartWidth,
                       int orderWidth, int companyWidth);
    // The widths of the tables' fields (ORDER, KARBEL, ORDREG).
    static TFilterLstSplitter ForTables(const TDbfTb &orders, const TDbfTb &carts, const TDbfTb &lines);

    stickers::TStickerEntryParts Split(const QString &entry) const;
    // The entry of the parts: each padded (or cut) to its width; the
    // printed quantity right-aligned without decimals, blanks for 0.
    QString Compose(const QString &registrationCode1, const QString &company, const QString &orderNumber,
                    const QString &cartNumber, const QString &registrationCode2, const QString &line,
                    const QString &cartPart, const QString &marker, double printed) const;

    int RegistrationCodeWidth() const { return m_registrationCodeWidth; }
    int PrintedWidth() const { return m_printedWidth; }
    int EntryWidth() const { return m_printedStart - 1 + m_printedWidth; }

private:
    int m_registrationCodeWidth;
    int m_printedWidth;
    int m_cartPartWidth;
    int m_lineWidth;
    int m_cartWidth;
    int m_orderWidth;
    int m_companyWidth;
    // 1-based start positions.
    int m_companyStart;
    int m_orderStart;
    int m_cartStart;
    int m_registrationCode2Start;
    int m_lineStart;
    int m_cartPartStart;
    int m_markerStart;
    int m_printedStart;
};

namespace stickers {

// What BuildStickerLists reads.
struct TStickerSources {
    TDbfTb *orders = nullptr; // ORDER
    TDbfTb *carts = nullptr; // KARBEL
    TDbfTb *lines = nullptr; // ORDREG
    // The selected orders (company, order number) in the order of selection.
    std::vector<std::pair<QString, QString>> selectedOrders;
    // The current location (stored form); a production location counts only
    // the lines grown there.
    QString currentLocation;
    // Stops between orders when it becomes true.
    const bool *abort = nullptr;
    // Called after each order (progress, pending window messages).
    std::function<void()> afterOrder;
};

// The registration-code list of a run: blanks as wide as KARBEL field 15
// first, then every code of REGCD in index order, each once.
QStringList RegistrationCodeList(TDbfTb &registrationCodes, int registrationCodeWidth);

// Clears the four lists and fills them from the selected orders' carts.
// notProductionLocation off: only lines whose ORTLTLOC is the current
// location count. Modes outside 1 to 7 are taken as 3.
void BuildStickerLists(TStickerSources &sources, int mode, bool notProductionLocation,
                       const QStringList &registrationCodes, TStickerLists &lists);

// The pick list in ascending text order in modes 1, 2, 4, 6 and 7; modes 3
// and 5 keep the order in which it was built.
void SortPickList(int mode, TStickerLists &lists);

// Answer 92 taken to the nearest whole number; outside 1 to 7 (also blank)
// it is 3.
int StickerSortMode(const QString &answer);

} // namespace stickers
