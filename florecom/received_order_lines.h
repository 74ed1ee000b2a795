#pragma once

// TFeOrderLinesModel: what the lines window of a received FlorEcom order
// knows and decides without a widget: the lines of the order as rows, the
// rules of leaving a cell and the searches behind the columns, the cart
// loading recomputed from the loading figures, the stock warnings, the two
// line checks (completeness and acceptance against what the buyer sent)
// with the status letters they set, and the save that writes the lines and
// the order's flags "handled" (FEORD 11) and "all lines accepted" (FEORD 12).
//
// Rows. A row holds the line's FEORDR fields by number, the values the rules
// remember from loading (status, product, description, the loading figures),
// the short texts of the order unit ("Eh") and the cart type ("Kr") and the
// row marker. A row whose order key (field 1) is blank is a new line the
// grower typed; the save gives it the next line number.
//
// Columns. The window's 93 columns, each the FEORDR field it shows
// (kColumnFields); the rules are addressed by column, so the window passes
// its current column as it is.
//
// Questions and messages go through the core's message service; nothing here
// opens a window. The searches are described (TFeLineSearch) and the window
// opens them; what is chosen comes back through ReceiveChoice.
//
// The save. A refused completeness check writes nothing. A refused
// acceptance check (" Wijzigen ") keeps the lines written up to that line
// and leaves the order's flags as they were, so an order half reviewed is
// never taken for an answered one. A removed line goes with its
// characteristics, delivery requirements and parties, so that a new line
// taking its number inherits nothing.
//
// Tables: the caller's open tables (OpenFeOrderLineTables); VALUTA and
// ETIKS are opened for the look-up. Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QObject;
class TDbfTb;
class TDbList;

namespace fe_lines {

inline constexpr int kFieldSlots = 92; // FEORDR fields 1..91, item 0 unused
inline constexpr int kColumnCount = 93;
inline constexpr int kVisibleColumns = 56;

// The field each column shows; 0 for a column with a text of its own.
extern const std::array<int, kColumnCount> kColumnFields;
inline constexpr int kUnitTextColumn = 9; // "Eh"
inline constexpr int kCartTypeTextColumn = 16; // "Kr"
inline constexpr int kEndCustomerColumn = 36; // "Eindklant"
inline constexpr int kMarkerColumn = 92;

// The first column that shows the field; -1 when none does.
int ColumnOfField(int field);

// FEORDR fields the rules name.
inline constexpr int kOrderKey = 1;
inline constexpr int kLineNumber = 2;
inline constexpr int kStatus = 5;
inline constexpr int kVbnCode = 6;
inline constexpr int kProduct = 7;
inline constexpr int kDescription = 8;
inline constexpr int kQuantity = 9;
inline constexpr int kOrderUnit = 10;
inline constexpr int kPrice = 11;
inline constexpr int kPriceCondition = 12;
inline constexpr int kCurrency = 13;
inline constexpr int kSecondPrice = 14;
inline constexpr int kSecondCondition = 15;
inline constexpr int kSecondCurrency = 16;
inline constexpr int kPackaging = 17;
inline constexpr int kPiecesPerPackage = 18;
inline constexpr int kBunches = 19;
inline constexpr int kCartType = 20;
inline constexpr int kPiecesPerCart = 21;
inline constexpr int kLayersPerCart = 22;
inline constexpr int kRemark = 23;
inline constexpr int kCharacteristicCount = 24;
inline constexpr int kCarts = 25;
inline constexpr int kTotalPieces = 26;
inline constexpr int kRegistrationCode = 27;
inline constexpr int kPackages = 29;
inline constexpr int kDocumentType = 30;
inline constexpr int kExtraRequirements = 40;
inline constexpr int kPackagesPerCart = 43;
inline constexpr int kExtraLayers = 44;
inline constexpr int kLastCart = 45;
inline constexpr int kPriceToBeSupplied = 47;
inline constexpr int kReceivedVbn = 49;
inline constexpr int kReceivedPackaging = 50;
inline constexpr int kReceivedCartType = 51;
inline constexpr int kReceivedQuantity = 52;
inline constexpr int kReceivedBunches = 53;
inline constexpr int kReceivedTotalPieces = 54;
inline constexpr int kReceivedPackages = 55;
inline constexpr int kReceivedPiecesPerPackage = 56;
inline constexpr int kReceivedCarts = 57;
inline constexpr int kReceivedPrice = 59;
inline constexpr int kReceivedCondition = 60;
inline constexpr int kReceivedCurrency = 61;
inline constexpr int kLabelCode = 69;
inline constexpr int kReferenceCount = 75;

// The row markers.
inline const QString kMarkerInvalidCode = QStringLiteral("F");
inline const QString kMarkerIncompleteLoading = QStringLiteral("G");
inline const QString kMarkerOtherPrice = QStringLiteral("R");

} // namespace fe_lines

// One row of the lines window.
struct TFeLine {
    std::array<QString, fe_lines::kFieldSlots> f; // item N = FEORDR field N
    // The value as loaded, for the fields the rules compare with it (status,
    // product, description, packaging, the loading figures and the carts);
    // never written to the table.
    std::array<QString, fe_lines::kFieldSlots> remembered;
    QString unitText; // "Eh"
    QString cartTypeText; // "Kr"
    QString endCustomer;
    QString marker;
    // What the code check found ("Ongeldige waarde gevonden bij: ..."):
    // shown to the grower in the info panel, never stored in the line's
    // remark, which goes back to the buyer in the order response.
    QString checkText;
    QString summary; // the characteristic summary of the info panel
    // A line not stored yet keeps the characteristics its product brings
    // under a key of its own until the save gives it its number.
    QString provisionalNumber;

    QString Get(int field) const;
    void Set(int field, const QString &text);
    QString Trimmed(int field) const { return Get(field).trimmed(); }
    double Number(int field) const;
    QString Remembered(int field) const;
    void Remember(int field, const QString &text);
    // The cell of a column: its field, or the column's own text.
    QString Cell(int column) const;
    void SetCell(int column, const QString &text);
};

// The search a cell asks for; the window opens it beside the cell.
struct TFeLineSearch {
    enum class Kind {
        None, // nothing to search
        Filtered, // a record search over the records whose filter field holds the value
        Record, // a plain record search
        Characteristics, // the characteristics window of the line
        Requirements, // the extra-requirements window of the line
        Contacts, // the contacts window of the line
    };
    Kind kind = Kind::None;
    int tableId = 0;
    int indexNumber = 1;
    int filterField = 0;
    QString filterValue;
    QString startText;
};

// Leaving a cell: accepted or not, and where the cursor goes.
struct TFeCellExit {
    bool accepted = true;
    int nextColumn = 0;
    int nextRow = 0;
};

// The lock item of one order's lines window: "FEORD:" and 24 characters of
// a hash of the order's key. The lock table keeps 30 characters, fewer than
// company, identification and buyer take, so a cut key would make one
// order lock every order of its sender.
QString FeOrderLockItem(const QString &orderKey);

// The tables of the lines window, in their list.
QStringList FeOrderLineTableNames();
bool OpenFeOrderLineTables(QObject *owner, TDbList &tables);

class TFeOrderLinesModel {
public:
    // header: item N = FEORD field N (the header window's list); the save
    // writes items 11 and 12 into it.
    TFeOrderLinesModel(QObject *owner, TDbList &tables, const TStrList &header, bool writable = true);
    TFeOrderLinesModel(const TFeOrderLinesModel &) = delete;
    TFeOrderLinesModel &operator=(const TFeOrderLinesModel &) = delete;

    const TStrList &Header() const { return m_header; }
    // FEORD 1, 2 and 17 in their widths.
    QString OrderKey() const;
    // The line's FeLineKey; a line without a number gets a provisional one.
    QString LineKey(TFeLine &line);

    // ---- the rows ----
    // The lines of the order in line-number order, with their remembered
    // values, the short texts of unit and cart type, and the checks of the
    // codes: a line with a code that is not in its list is rejected ("A"),
    // marked "F" and names the codes in its remark; a line without its
    // loading figures is marked "G". Answers false when a table is missing.
    bool LoadLines();
    int Count() const { return int(m_rows.size()); }
    TFeLine &Row(int row) { return m_rows[std::size_t(row)]; }
    const TFeLine &Row(int row) const { return m_rows[std::size_t(row)]; }
    // An empty row at the end (a line the grower adds: it joins the order
    // when its product is accepted, and the save numbers it); its index.
    int AppendRow();
    // The row leaves the window; a loaded line is removed at the next save,
    // what a new line's product added goes at once.
    void RemoveRow(int row);
    // Removes what the products of lines never saved added (the window
    // closes without saving).
    void DiscardUnsavedLines();
    const QStringList &LoadedLineNumbers() const { return m_loaded; }
    const QStringList &WrittenLineNumbers() const { return m_written; }
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed = true) { m_changed = changed; }

    // ---- the window's own checks ----
    // The order's lock item for the window (LockTableItem, with the blocked
    // message); false when another window or workstation holds it.
    bool TakeOrderLock(int windowId);
    // The lines' prices against those agreed with the buyer (RELPROD of the
    // buyer's relation and the line's product), in thousandths cut off: a
    // difference is logged and shown for 10 seconds with the count of the
    // line among those with a VBN code, and the line is marked "R" unless a
    // code of it is invalid. The number of lines that differ.
    int CheckAgreedPrices();
    // The buyer's customer of the line: the "MA" party text of field 42 or
    // 41, else the line's "MA" party; its EAN, or the name of the relation
    // with that EAN; a single space when there is none.
    QString EndCustomerOf(TFeLine &line);

    // ---- the texts above and below the grid ----
    // Upper label: "-- TESTORDER --   " for a test order (FEORD 32 "J"),
    // else empty; its right text "Datum: " + the order date. Lower label's
    // right text: "Uiterlijke Reactie Tijd: " + the reaction time.
    QString TestOrderText() const;
    QString DateText() const;
    QString ReactionTimeText() const;
    // The upper label's left text at a line: its delivery date and time when
    // the order keeps parties per line (FEORD 53 "J"), with the first party
    // of BY, DP, SR, MA, FO, HC, GX whose first contact has a name.
    QString DeliveryAndContactText(TFeLine &line);
    // "Gebaseerd op LABnr. " + the offer reference, or empty.
    QString OfferReferenceText(const TFeLine &line) const;
    // "(" + the product's search code + ")  " + the description.
    QString ProductText(const TFeLine &line) const;
    // The values of the line's characteristics for the four sort codes of
    // its VBN product, joined with " - " (kept in line.summary).
    QString CharacteristicSummary(TFeLine &line);

    // ---- deleting the whole order ----
    // Every line of the order with its characteristics, requirements and
    // parties, and the order's own parties; the header is the header
    // window's. Nothing for an order without a key.
    void DeleteAll();

    // ---- cells ----
    // The rule of the column; enter: the cell is left with Enter.
    TFeCellExit CellExit(int column, int row, bool enter);
    TFeLineSearch CellSearch(int column, int row) const;
    // The record chosen in the column's search (the table stands on it) goes
    // into the cell; the window counts as changed.
    void ReceiveChoice(int column, int row, const TDbfTb &chosen);

    // ---- the rules the cells and the save use ----
    void AddProductCharacteristics(const QString &product, const QString &lineKey);
    void RecomputeCartLoading(int row, bool useEnteredCarts, bool showMessages);
    // False (with the message shown) when the lines ask more of the product
    // than its stock and composition give; packagingMode: the product is a
    // packaging's stock product and the lines' packages count.
    bool CheckStock(const QString &product, bool packagingMode);
    // Mode 0 completeness, 1 acceptance; whether the save may go on. The
    // status letters the answers give are set in the row.
    bool CheckLine(int row, int mode, bool rejected);
    QString NextLineNumber();
    void DeleteLine(const QString &orderKey, const QString &lineNumber);

    // ---- saving ----
    bool SaveAll();
    bool SaveRow(int row);

private:
    TDbfTb *Table(int tableId) const;
    int FieldWidth(int field) const;
    bool CodeExists(int tableId, int indexNumber, const QStringList &key) const;
    bool ChoiceExists(const QString &list, const QString &code) const;
    QString ChoiceField4(const QString &list, const QString &code) const;
    void ShowLogged(const QString &text, double seconds);
    TFeCellExit Next(int column, int row, int step) const;
    TFeCellExit Stay(int column, int row) const;
    TFeCellExit ProductExit(int column, int row, bool enter);
    TFeCellExit StatusExit(int column, int row, bool enter);
    TFeCellExit LoadingExit(int column, int row, int field);
    TFeCellExit CartsExit(int column, int row);
    void ApplyCodeChecks(TFeLine &line);
    double StockDemand(const QString &product, bool packagingMode);
    bool StockWarningOverAllLines();
    QString PackagingStockProduct(const QString &packaging) const;
    void BlankCharacteristicsOf(const QString &lineKey);
    void RekeyCharacteristics(const QString &from, const QString &to);

    QObject *m_owner = nullptr;
    TDbList &m_tables;
    TStrList m_header;
    QString m_orderKey;
    bool m_writable = true;
    std::vector<TFeLine> m_rows;
    QStringList m_loaded;
    QStringList m_written;
    bool m_changed = false;
    int m_provisional = 0;
};
