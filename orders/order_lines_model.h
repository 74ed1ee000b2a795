#pragma once

// TOrderLinesModel: what the order lines window (TOrdrTbl,
// orders/ui/order_lines_window.h) knows and decides without a widget: the
// column set of the order's kind, the loading of the order's lines with the
// stock baseline, the sort summary, the cart list and the sticker statuses,
// the recomputation after every accepted change (units, remainder of a
// divided product line, delivery-note status of the window, lines changed
// after sending, lot limit of a changed delivery note, cart numbering, trip
// loading, footer totals), the cell rules, the searches a cell asks for,
// deleting lines and the whole order, the stock bookings and the
// delivery-note status written back into the order.
//
// Rows. The model works on the logical rows of the window (every line of the
// order, on screen or not) through TOrderLineRows: it reads a row as a
// TOrderLine, changes it and writes it back. The window gives its browse
// rows; the tests give TMemoryOrderLineRows. A row whose description
// (ORPROMS) is blank is not a line: every pass skips it and it is not
// stored.
//
// Last-accepted copies. Every field of a TOrderLine has a current value and
// a last-accepted copy; a cell rule compares the two to see a change. In the
// grid the copy is the field's second column (see SetUpColumns).
//
// Stock. One rule decides what a line has booked: a filled line whose
// delivery mark ORLEVEREN is "L". The baseline taken at loading, the
// bookings while storing and the giving back of a deleted order all use it
// (IsStockBookingLine), so a composition's head line ("D") never books and is
// never given back.
//
// The neighbours. The line defaults from a product, templates, cart counts,
// line groups, packaging stock, the cart loading and the delete messages are
// other parts of the program; the model reaches them through
// TOrderLinesHooks. An empty hook leaves the line as it is.
//
// Tables: the caller's open tables (TDbList by table id); a table that is not
// open counts as "not found" in every look-up. Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QObject;
class TDbfTb;
class TDbList;

namespace order_lines {

inline constexpr int kLineSlots = 96; // ORDREG fields 1..95, item 0 unused
inline constexpr int kMaxColumnEntries = 150;

// The way a cell is left.
enum class TExitWay {
    Enter, // Enter or Tab: forward
    Move, // arrows, mouse, paging
    Chosen, // a value just taken from a search window
};

// The kind of a grid column.
enum class TColumnKind {
    Field, // the field's own value (its first column)
    Copy, // the last-accepted copy of the field
    PickSticker, // "R" Raapsticker status
    DeliverySticker, // "A" Afleversticker status
    CartSticker, // "K" Karsticker status
    SortSummary, // "Skm" the 28-character sort-characteristic summary
    CartList, // "KBel" the cart list of the line
};

struct TColumn {
    int field = 0; // 0 for a computed column
    TColumnKind kind = TColumnKind::Field;
    QString caption; // computed columns only
    QString description; // computed columns only
    int width = 0; // computed columns only
};

struct TColumnSet {
    std::vector<TColumn> columns; // the visible ones first
    int shown = 0; // how many are visible
    bool truncated = false; // more than kMaxColumnEntries were asked for
    // The fields of the column buttons with their hints and glyph letters
    // ("S" selection, "Z" search), in order.
    std::vector<int> buttonFields;
    QStringList buttonHints;
    QString buttonLetters;
    // Columns (by index) that are read-only in a writable window.
    std::vector<int> readOnly;
    // The hint added to a field's description: " ... " + hint.
    std::map<int, QString> hints;
    int FirstColumnOf(int field) const;
    int ColumnOfKind(TColumnKind kind) const;
};

// What the column set and the rules depend on besides the header.
struct TOrderLinesSetup {
    TStrList header; // item N = ORDER field N
    std::vector<bool> packageSwitches = std::vector<bool>(100, false); // PAKKET field N is "J"
    bool decorumBuyer = false; // the buyer takes part in Decorum
    bool hasProductLabelLayout = false; // ETIKS holds a "PRODETIKET"
    bool hasProductStickerLayout = false; // ETIKS holds a "PRODSTICKR"
    bool writable = true;
    bool handHeld = false;
    QString companyLocation; // this workstation's company location
    int lockWindowId = 0; // the window's id for the stock lock "VOORRAAD"
    bool PackageSwitch(int field) const
    {
        return field >= 0 && field < int(packageSwitches.size()) && packageSwitches[std::size_t(field)];
    }
};

// The sales-method groups.
bool IsClockSale(const QString &method); // "KLK", "KLS", "KBK"
bool IsDirectSale(const QString &method); // "DV ", "MV ", "VV ", "LV "
bool IsMediationSale(const QString &method); // "BB ", "BB1".."BB8", "PDM"
bool IsBoxSale(const QString &method); // "BOX", "BX1".."BX8"
bool IsInvoiceOrder(const QString &method); // "FAC"

// The columns of an order: visible ones by sales method and package
// switches, then the hidden ones and the last-accepted copies.
TColumnSet SetUpColumns(const TOrderLinesSetup &setup);

// One logical row of the window.
struct TOrderLine {
    std::array<QString, kLineSlots> f; // item N = ORDREG field N
    std::array<QString, kLineSlots> accepted; // the last-accepted copies
    std::array<QString, 3> stickers; // pick, delivery, cart sticker status
    QString summary; // sort-characteristic summary (28 characters)
    QString cartList;

    QString Get(int field) const { return field > 0 && field < kLineSlots ? f[std::size_t(field)] : QString(); }
    void Set(int field, const QString &text)
    {
        if (field > 0 && field < kLineSlots) {
            f[std::size_t(field)] = text;
        }
    }
    QString Accepted(int field) const
    {
        return field > 0 && field < kLineSlots ? accepted[std::size_t(field)] : QString();
    }
    void SetAccepted(int field, const QString &text)
    {
        if (field > 0 && field < kLineSlots) {
            accepted[std::size_t(field)] = text;
        }
    }
    // The value and its copy both.
    void SetBoth(int field, const QString &text)
    {
        Set(field, text);
        SetAccepted(field, text);
    }
    double Number(int field) const;
    QString Trimmed(int field) const { return Get(field).trimmed(); }
    QString Kind() const { return Trimmed(26); }
    bool IsFilled() const { return !Trimmed(9).isEmpty(); }
    bool IsBlank() const;
    // Every field and copy blank except the kept copies of ORFUST and ORRC
    // (a cleared row keeps what the grid keeps for them).
    void Clear();
};

// The one rule for stock: a filled line whose ORLEVEREN is "L".
bool IsStockBookingLine(const TOrderLine &line);

// The logical rows of the window, 1-based.
class TOrderLineRows {
public:
    virtual ~TOrderLineRows() = default;
    virtual int Count() = 0;
    virtual TOrderLine Read(int n) = 0;
    virtual void Write(int n, const TOrderLine &line) = 0;
    // An empty row at n (n = Count() + 1 appends).
    virtual void Insert(int n) = 0;
    // The rows as loaded, in order; replaces every row.
    virtual void Replace(std::vector<TOrderLine> lines) = 0;
    // The current row (0 none) and its column's field.
    virtual int CurrentRow() = 0;
};

class TMemoryOrderLineRows : public TOrderLineRows {
public:
    int Count() override { return int(m_lines.size()); }
    TOrderLine Read(int n) override;
    void Write(int n, const TOrderLine &line) override;
    void Insert(int n) override;
    void Replace(std::vector<TOrderLine> lines) override { m_lines = std::move(lines); }
    int CurrentRow() override { return m_current; }
    void SetCurrentRow(int row) { m_current = row; }
    std::vector<TOrderLine> &Lines() { return m_lines; }

private:
    std::vector<TOrderLine> m_lines;
    int m_current = 1;
};

// The totals of the footer row.
struct TOrderLineTotals {
    double packages = 0, units = 0, amount = 0, layers = 0, carts = 0, thirdCount = 0;
};

// What the other parts of the program do for the window. An empty hook
// leaves the line as it is (the call point stays named here).
struct TOrderLinesHooks {
    // Line defaults from the product (compositions into partial lines);
    // true when the line was filled.
    std::function<bool(TOrderLineRows &rows, int row, const QString &product)> fillLineFromProduct;
    // The cart figures of the line (ORAKAR, ORALAAG and the like).
    std::function<void(TOrderLine &line, int position)> computeLineCarts;
    // The cart number of a line whose ORKAR is blank.
    std::function<void(TOrderLineRows &rows, int row)> defaultCartNumber;
    // Copies ORFUST, ORVGRP, ORRIT, ORKWA, ORSTAF, ORSTVERZ, ORKAR and ORM of
    // the row to the other lines of its block.
    std::function<void(TOrderLineRows &rows, int row)> copyGroupFields;
    // The packaging stock check of the row's packaging; false refuses.
    std::function<bool(TOrderLineRows &rows, int row)> checkPackagingStock;
    // The auction group after a changed quality or sort value.
    std::function<void(TOrderLine &line)> recomputeLineAuctionGroup;
    // The template line with the number into the row.
    std::function<void(TOrderLineRows &rows, int row, const QString &templateLine)> copyTemplateLineByNumber;
    // The load of the product and packaging: units per package, packages
    // per layer, layers per cart; false when none is known.
    std::function<bool(const TOrderLine &line, const QString &cartType, double &units, double &perLayer,
                       double &layers)>
        packagingLoad;
    // The live carts of the line as "[nr]-(packages) " entries.
    std::function<QStringList(const QString &orderKey, const QString &lineNumber)> listCartNumbers;
    // The delivery-note numbers of the line and its live carts.
    std::function<QStringList(const QString &orderKey, const QString &lineNumber)> listLettersOfOrder;
    // Starts the delete message of the delivery notes for the order key.
    std::function<bool(const QStringList &letters, const QString &orderKey)> createDeleteMessage;
    // Clears the send and delivery-note data of the lines on the letters;
    // answers their line numbers.
    std::function<QStringList(TOrderLineRows &rows, const QStringList &letters)> releaseLetterLines;
    // Stores the cart loading of the released lines again (StoreCartLoading);
    // lineNumber is the line whose delete started it.
    std::function<void(const QStringList &lineNumbers, bool store, const QString &lineNumber)> storeCartLoading;
    std::function<void(const QString &company, const QString &orderNumber, const QString &lineNumber)>
        writeDeliveryNoteDeleteRecord;
    // The delivery-note status "V" of a mailed message file.
    std::function<void(const QString &time, const QString &file, const QString &letter)> setDeliveryNoteSent;
    // The order's carts get the send status.
    std::function<void(const QString &orderKey, const QString &status)> setCartSendStatus;
    // Stock booking (the product routine under the lock "VOORRAAD"): the
    // cultivation, the product, the new and the old quantity; false when it
    // could not book.
    std::function<bool(const QString &cultivation, const QString &product, double quantityNew, double quantityOld)>
        mutateStock;
    // The stock product of a packaging code (blank: none).
    std::function<QString(const QString &packaging)> packagingStockProduct;
    // The Incoterm of a delivery location (its field 13).
    std::function<QString(const QString &deliveryLocation)> deliveryLocationIncoterm;
    // A grower relation with the order's supplier number at the auction:
    // its grower number; false when the relation is no such grower.
    std::function<bool(const QString &relation, QString &growerNumber)> supplierGrowerNumber;
    // Whether the relation has an EAN code.
    std::function<bool(const QString &relation)> relationHasEan;
    // Whether ETIKS holds a layout of the kind ("PRODETIKET", "PRODSTICKR").
    std::function<bool(const QString &kind, const QString &layout)> labelLayoutExists;
    // The company's EDI send folder (none: from BEDRF).
    std::function<QString()> ediSendFolder;
    // Removes the delivery-docket history (ARCBON) of the order.
    std::function<void(const QString &company, const QString &orderNumber)> deleteDocketHistory;
    // A lock item for this window ("RIT:..."); false when held elsewhere.
    std::function<bool(const QString &item)> lockItem;
    // The two-choice question; true for the first answer. The lines go above
    // the question.
    std::function<int(const QString &question, const QStringList &lines, const QString &first,
                      const QString &second, int defaultButton)>
        choose;
};

// The key of the stock baseline: cultivation + product in their widths.
QString StockKey(const QString &cultivation, const QString &product);

// The search a cell asks for; the window opens it.
struct TOrderLineSearch {
    enum class Kind {
        None, // nothing (the window beeps)
        Record, // the record search of a table
        SortWindow, // the sort-characteristics window of the line
        TemplatePicker, // the template-line picker
        LetterSettings, // the auction's delivery-note settings
        Acknowledgement, // the acknowledgement window of the line
        NewPhoto, // a new photo from the image server
    };
    Kind kind = Kind::None;
    int tableId = 0;
    int indexNumber = 1;
    int filterField = 0;
    QString filterValue;
    QString startText;
    int tag = 0; // the field (or code) the choice comes back for
};

// The result of leaving a cell: accepted, and the next cell (field and row;
// field 0 means column 0 of the row).
struct TCellExitResult {
    bool accepted = true;
    int nextField = -1; // -1: the next column of the same row
    int nextRow = 0; // 0: the same row
    int advance = 1; // columns to move on when nextField is -1
};

// The trip limits and loads of the window.
struct TTripState {
    std::map<QString, double> limit; // trip -> maximum carts (999999 none; negative: reported)
    std::map<QString, double> load; // trip -> carts of other orders
    std::map<QString, double> passLoad; // trip -> carts of this order in this pass
};

// The print switches decided at creation.
struct TPrintSwitches {
    bool printVisible = true;
    bool stagingAllowed = true;
};
// From the auction date (yyyymmdd), today, package switch 58 and company
// fields 119-126 (none: not readable).
TPrintSwitches DecidePrintSwitches(const QString &auctionDateYmd, const QString &todayYmd, bool packageSwitch58,
                                   const std::array<bool, 8> *companySwitches, bool clockSale);

// The colours of a row: background and text, as 0x00BBGGRR.
struct TRowColours {
    bool faulty = false; // red background, white text
    unsigned textColour = 0;
};
TRowColours RowColoursOf(const TOrderLine &line, const QString &salesMethod, const QString &invoiceNumber);

class TOrderLinesModel {
public:
    TOrderLinesModel(QObject *owner, TDbList &tables, TOrderLineRows &rows, TOrderLinesSetup setup,
                     TOrderLinesHooks hooks = {});
    ~TOrderLinesModel();
    TOrderLinesModel(const TOrderLinesModel &) = delete;
    TOrderLinesModel &operator=(const TOrderLinesModel &) = delete;

    const TColumnSet &Columns() const { return m_columns; }
    const TOrderLinesSetup &Setup() const { return m_setup; }
    TOrderLinesHooks &Hooks() { return m_hooks; }
    TOrderLineRows &Rows() { return m_rows; }

    QString HeaderField(int field) const { return m_setup.header.Get(field); }
    QString Company() const;
    QString OrderNumber() const;
    QString OrderKey() const;
    QString SalesMethod() const;
    QString AuctionCode() const; // 6 characters
    QString AuctionLocation() const;
    bool IsTemplate() const;
    bool IsInvoice() const { return IsInvoiceOrder(SalesMethod()); }

    // ---- locks and loading ----
    // The lock "ORDERS:" + company + order, and for a header trip "RIT:" +
    // date + trip with its limit and load; false when one is refused.
    bool TakeOrderLocks();
    // The lines of the order in display order (index ORBDOR + ORREGNR): the
    // stock baseline, the trip loads, sort summary, cart list and sticker
    // statuses; false when a trip lock was refused.
    bool LoadOrderLines();
    // The lines again as stored (after a job wrote to them). The loads of
    // the trips the window knows are read again first: the stored load holds
    // this order's stored lines, which the loading takes off once.
    bool ReloadOrderLines();
    // The two passes after an accepted change.
    void RecomputeOrderLines();
    bool IsLineChangedAfterSending(const TOrderLine &line, bool strict);
    // "Ritbelading: ..." and its colour (true: red).
    QString TripLabel(bool &red) const;

    // ---- cells ----
    TCellExitResult CellExit(int field, int row, TExitWay way);
    TOrderLineSearch CellSearch(int field, int row);
    // A chosen record for a field (or the codes 123, 998, 999); the table
    // stands on the chosen record. Answers whether CellExit (way Chosen)
    // is to follow for the field.
    bool ReceiveChoice(int fieldOrCode, int row, TDbfTb *table, const QString &keyText, int &printerSelection);
    // The recompute fields of the cell rules.
    static bool RecomputesAfter(int field);
    bool IsAllowedQuantity(double value) const;
    bool CheckCartCount(const TOrderLine &line, double carts);

    // After the sort-characteristics window stored the row's line: ORSKM
    // from the window's count (a whole number), the four codes ORSC1-4, their
    // values ORSW1-4 and the summary from what is stored, so that the next
    // save writes the new values back and not the old ones. False, with the
    // message shown, when the product's codes differ from the VBN standard.
    bool SortCharacteristicsChosen(int row, const QString &count);

    // ---- deleting, stock and status ----
    bool ConfirmDeleteOfSentLine(int row, const QString &question);
    QString CollectLineLetters(const TOrderLine &line);
    bool SendLineDeleteMessage(int row);
    // Deletes every line of the order with its sort characteristics, cart
    // loading and docket history, giving back the stock of its booking lines.
    void DeleteAll();
    bool BookStockDifferences();
    void StoreOrderLetterStatus();

    // ---- what the window shows ----
    // The line-information texts of a row.
    struct TLineInfo {
        QString description;
        QString sortSummary;
        bool sortSummaryRed = false;
        QString stockWarning;
        QString cartCaption;
    };
    TLineInfo LineInfo(const TOrderLine &line);
    // The hint of column `column` while the cursor is on `line`: `hint` (the
    // column's own) with what the line holds in it: the remark text, the
    // sort code with its description, or what the sticker status means.
    QString ColumnHintFor(int column, const QString &hint, const TOrderLine &line) const;
    // The search code of the line's supplier (ORLEV); empty for none.
    QString SupplierSearchCode(const TOrderLine &line) const;
    // The remainder label ("Nog in te delen: ..."): visible, text, green.
    struct TRemainder {
        bool visible = false;
        QString text;
        bool green = false;
    };
    const TRemainder &Remainder() const { return m_remainder; }
    const TOrderLineTotals &Totals() const { return m_totals; }
    // The footer texts by field (ORTFU, ORTOTST, ORALAAG, ORAKAR, ORAOZ,
    // ORPPS for the amount).
    std::map<int, QString> FooterTexts() const;
    bool ResendEnabled() const { return m_windowStatus == QLatin1String("Z"); }

    // The existing image file of a photo number through the image server;
    // empty for none (a server that is not available is logged once).
    QString GetPhotoPath(const QString &photoNumber);

    // ---- state ----
    QString WindowStatus() const { return m_windowStatus; }
    void SetWindowStatus(const QString &status) { m_windowStatus = status; }
    std::map<QString, double> &StockBaseline() { return m_baseline; }
    TTripState &Trips() { return m_trips; }
    bool Modified = false;
    // The line numbers (ORVNR) as last loaded or stored; the save removes
    // the stored lines that are no longer among them.
    QStringList StoredLineNumbers;
    // The current header (the window may change it).
    TStrList &Header() { return m_setup.header; }

private:
    TDbfTb *Table(int tableId) const;
    void ShowLogged(const QString &text, double seconds = 10);
    void ShowGlyph(int kind, const QString &text, double seconds = 10);
    bool RecordTrip(const QString &trip);
    QString CartTypeOf(const TOrderLine &line) const;
    double TripLoadOf(const TOrderLine &line) const;
    bool IsLineOfThisLocation(const TOrderLine &line) const;
    void AddToBaseline(const TOrderLine &line);
    // The four codes of the line's VBN product, their values as stored in
    // ORDSORT and the 28-character summary. Loading keeps the row's codes
    // and values where nothing is stored; `chosen` (after the sort window
    // stored) takes the product's codes and only the stored values, and
    // tells through `matchesVbn` whether the product's codes agree with the
    // VBN standard.
    QString SortSummaryOf(TOrderLine &line, bool chosen = false, bool *matchesVbn = nullptr);
    void FillStickerStatuses(TOrderLine &line) const;
    QString Width(int field, double value, int decimals) const;
    int FieldWidth(int field) const;
    struct TScan {
        bool changed = false;
        QString highestLetter;
        double highestLot = 0;
        int blockFirst = 0, blockLast = 0;
    };
    TScan ScanOrderLines();
    bool ApplyPackagingLoad(TOrderLine &line);
    void DefaultCart(int row);
    void GroupCopy(int row);

    // cell rules (order_line_cell_rules.cpp)
    TCellExitResult KindExit(TOrderLine &line, int row, TExitWay way);
    TCellExitResult ProductExit(TOrderLine &line, int row, TExitWay way);
    TCellExitResult PackagingExit(TOrderLine &line, int row);
    TCellExitResult CartsExit(TOrderLine &line, int row);
    TCellExitResult PrintStatusExit(TOrderLine &line, int row);
    TCellExitResult SendStatusExit(TOrderLine &line, int row);
    TCellExitResult TripExit(TOrderLine &line, int row);
    TCellExitResult CultivationExit(TOrderLine &line, int row);
    void SetKindByPosition(TOrderLine &line, int row);
    bool MutateStock(const QString &cultivation, const QString &product, double quantityNew, double quantityOld);
    bool StockForced();
    QString PackagingStockProduct(const QString &packaging);
    bool Exists(int tableId, const QStringList &key, int filterField = 0, const QString &filterValue = QString(),
                int indexNumber = 1);

    QObject *m_owner;
    TDbList &m_tables;
    TOrderLineRows &m_rows;
    TOrderLinesSetup m_setup;
    TOrderLinesHooks m_hooks;
    TColumnSet m_columns;
    QString m_windowStatus;
    QString m_statusBeforePass;
    TTripState m_trips;
    std::map<QString, double> m_baseline;
    TOrderLineTotals m_totals;
    TRemainder m_remainder;
    QString m_chosenProduct; // the product just chosen in the search window
    bool m_photoServerReported = false;
};

// The photo path of the image server's reply: the text of "FOTOPAD" under
// the document element; empty for an empty or unreadable reply.
QString PhotoPathFromReply(const QString &reply);
// The request text for a photo number and the company's EAN (escaped).
QString PhotoRequest(int photoNumber, const QString &ean);
// The path of a photo when it is an existing image file (by its content
// kind); empty otherwise, so that no program is ever opened.
QString ExistingImageFile(const QString &path);

} // namespace order_lines
