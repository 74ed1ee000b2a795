#pragma once

// What an order line holds before the user touches it, and how many carts
// and layers it takes: the line filled from a product (with the buyer's own
// product record, the auction-group rules and the component lines of a
// composed product), the lines copied from the order's template order, and
// the cart count of one line with the equal loading of clock sales and the
// cart limits.
//
// The routines work on the lines window's rows as plain records: a row holds
// the ORDREG fields by number, the last-accepted copies of the fields that
// have one (the value as last loaded or accepted, compared with the edited
// value to tell a change) and the hidden sort-characteristic summary. The
// window gives its rows (upper buffer, visible rows, lower buffer) as one
// list of logical rows numbered from 1 (TOrderLineRows); a plain vector
// serves tests and small callers (TOrderLineRowList).
//
// The order header, the switches the window read at creation and the
// services of neighbouring parts come in a TOrderLineContext. A table the
// context does not hold is opened for the call. Messages go through
// ShowGlyphMessage (shown only where a routine says so) and the message
// logger. Window thread only.

#include "orders/order.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QObject;
class TDbfTb;

// ---- rows ---------------------------------------------------------------------

struct TOrderLineRow {
    // Index n holds ORDREG field n (index 0 unused); texts as the cells hold
    // them (numbers right-aligned in their width, blank for zero).
    std::vector<QString> fields = std::vector<QString>(order_line_fields::kFieldCount + 1);
    // The last-accepted copies by field number.
    std::map<int, QString> accepted;
    // The hidden "Skm" column: 28 characters (see SortSummaryFrom...).
    QString sortSummary;

    QString Field(int n) const;
    void SetField(int n, const QString &value);
    // The field read as a number; blank is 0.
    double Number(int n) const;
    // The copy; empty when none was kept.
    QString Accepted(int n) const;
    void SetAccepted(int n, const QString &value);
    // The copy takes the field's current value.
    void Accept(int n) { SetAccepted(n, Field(n)); }
    // True when the field differs from its copy (both without blanks around).
    bool Changed(int n) const;
    // ORS without blanks.
    QString Kind() const;
    // ORPROMS is not blank: only such rows are lines.
    bool IsFilled() const;
    void Clear();
};

// The window's rows as one list, numbered from 1.
class TOrderLineRows {
public:
    virtual ~TOrderLineRows() = default;
    virtual int Count() const = 0;
    // An empty row outside 1..Count.
    virtual TOrderLineRow Get(int row) const = 0;
    virtual void Put(int row, const TOrderLineRow &line) = 0;
    // The line goes in at `row` (1..Count + 1); the rows from there move down.
    virtual void Insert(int row, const TOrderLineRow &line) = 0;
};

class TOrderLineRowList : public TOrderLineRows {
public:
    int Count() const override { return int(Rows.size()); }
    TOrderLineRow Get(int row) const override;
    void Put(int row, const TOrderLineRow &line) override;
    void Insert(int row, const TOrderLineRow &line) override;

    std::vector<TOrderLineRow> Rows;
};

// ---- the window's context -----------------------------------------------------------

// What the window answers for these routines. An empty service allows
// every cart count.
struct TOrderLineServices {
    // The window's cart-count check of a changed ORAKAR (it shows its own
    // message); true when allowed.
    std::function<bool(const TOrderLineRow &row, double carts)> checkCartCount;
};

struct TOrderLineContext {
    QObject *owner = nullptr;
    // Item N = ORDER field N (item 0 unused).
    std::vector<QString> header = std::vector<QString>(order_fields::kFieldCount + 1);
    bool cartsFirst = false; // package switch 29
    bool spreadEvenly = false; // package switch 30
    bool keepTemplateCartNumbers = false; // package switch 40
    bool cartCapacityCheckOff = false; // INSTEL field 78 "J"
    bool stockAdministration = false; // INSTEL field 22 "J"
    // The workstation number (SBLNRSEL field 1; WorkstationNumber).
    int workstation = 0;
    TOrderLineServices services;

    QString Header(int n) const;
    QString SalesMethod() const; // OVW as stored (3)
    QString AuctionCode() const; // first 6 of OVCNT
    QString CartType() const; // OKAR
    QString Buyer() const; // ORLKPR
    QString OrderKey() const; // OBDRNR + OID
};

// Reads the package switches and settings of the context from PAKKET and
// INSTEL (tables opened for the call), and the workstation number.
void ReadOrderLineSwitches(TOrderLineContext &context);

// The width of an ORDREG field from the data dictionary; 0 when unknown.
int OrderLineFieldWidth(int field);
// A number right-aligned in the field's width with the decimals; blank when
// it rounds to 0 (FormatFixedBlankZero). A number wider than the field comes
// back whole, without blanks around it.
QString OrderLineNumberText(int field, double value, int decimals);
// The largest whole number the field holds (999 for a width of 3).
int OrderLineFieldCapacity(int field);

// ---- sort-characteristic summary ----------------------------------------------------

// The 28 characters of the hidden summary: the four mandatory flags, the
// four sort values (3 each), K01, K02 (3 each), P01-P03 (1 each, the last
// character, blank when empty) and INF padded on the left to 3.
QString SortSummaryText(const std::array<QString, 4> &flags, const std::array<QString, 4> &values,
    const QString &k01, const QString &k02, const QString &p01, const QString &p02,
    const QString &p03, const QString &inf);

// ---- filling a line from a product ------------------------------------------------

// Fills the row from the product (PROD index 1), the buyer's own product
// record and the auction-group rules; with `expandComposition` a composed
// product's head line gets ORLEVEREN "D" and its components are inserted
// below it as partial lines. A product that is not found leaves the row as
// it is (false). Shows the VBN messages of an unset VBN code or product
// group.
bool FillLineFromProduct(TOrderLineContext &context, TOrderLineRows &rows, int row,
    const QString &product, bool expandComposition);

// The auction group from the product's rules into ORVGRP (when one
// applies). Always true.
bool RecomputeLineAuctionGroup(TOrderLineContext &context, TOrderLineRow &row);

// The two sort values that select a product-load record for the row.
void GetLineLoadingSortValues(TOrderLineContext &context, const QString &product, QString &first,
    QString &second, const TOrderLineRow &row);

// The load of the row's packaging (ORFUST) for the row's product and cart
// type into ORSTF, ORAFL and ORALK; the row stays as it is when no load is
// found. False then.
bool ApplyPackagingLoad(TOrderLineContext &context, TOrderLineRow &row);

// The cart type of a line: in a "DV " order "001" for a "P" line and "002"
// for an "L" line, otherwise the header's OKAR.
QString LineCartType(const TOrderLineContext &context, const TOrderLineRow &row);

// ---- cart counts -------------------------------------------------------------------

struct TLineCartFigures {
    double extraLayers = 0; // the extra-layer figure
    double layersPerCart = 0; // K
    double lastCartPackages = 0; // R
    double packagesPerCart = 0; // Q
    double layers = 0; // N
    double carts = 0; // C
};

// The packages per cart, carts and layers of one line (package switches 29
// and 30, equal loading of clock and direct sales, the limits of 99 carts
// on a clock sale and 9999 on a mediation or box sale, the one-cart sample
// lot at FloraHolland's direct sales). More carts than ORAKAR holds (999)
// are refused as a limit too. False when a limit or the sample-lot
// rule corrected the row. A partial line is left as it is (true).
bool ComputeLineCarts(TOrderLineContext &context, TOrderLineRow &row, bool writeBack,
    bool showMessages, bool force, TLineCartFigures &out);

// ---- templates -----------------------------------------------------------------------

// The template pick before its selection window: the SBLNRSEL records of
// this workstation are blanked and written again for the lines of the
// header's template order whose product is active (PROD field 39 "J").
// False with "Geen sjabloon gekozen in de order-kop" (shown) when the header
// has no template; `written` is the number of records.
bool PrepareTemplatePick(TOrderLineContext &context, int &written);

// The highest ORKAR of the rows plus that row's ORAKAR - 1; 0 when no row
// has a cart number.
int LastCartNumber(const TOrderLineRows &rows);

// Copies the template line (ORDREG index 2, source key + ORREGNR) into the
// row; the running cart number is given to the row and grows by its carts
// when it is not 0. False when the template line is not found.
bool CopyTemplateLine(TOrderLineContext &context, const QString &sourceKey,
    const QString &sourcePosition, int &nextCartNumber, bool recomputeLoading, TOrderLineRow &row);

// The lines a template insertion made: the logical row and the template
// line's ORVNR (for its sort characteristics once the row is stored).
struct TInsertedTemplateLine {
    int row = 0;
    QString templateLineNumber;
};

// Inserts the chosen template lines (their ORREGNR, in choice order) at the
// row, asking first when the template's cart type differs ("Ja" goes on,
// then the standard loading replaces the template's). Returns the inserted
// lines; none when the template is missing or the user said "Nee".
std::vector<TInsertedTemplateLine> InsertChosenTemplateLines(
    TOrderLineContext &context, TOrderLineRows &rows, int row, const QStringList &chosenPositions);

// After the inserted lines were stored (each row now has its ORVNR): copies
// the template line's sort characteristics to each, and clears its ORKAR
// unless package switch 40 is "J". The rows are written back; the caller
// stores them again.
void FinishInsertedTemplateLines(TOrderLineContext &context, TOrderLineRows &rows,
    const std::vector<TInsertedTemplateLine> &inserted);

// The template line with the number (OROASRGN) of the company's template
// with the header's auction centre, company location and cart type into the
// row; logged "Sjabloonregel niet gevonden [...]" when there is none.
void CopyTemplateLineByNumber(
    TOrderLineContext &context, TOrderLineRow &row, const QString &number);
