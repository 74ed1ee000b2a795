/*
 * Lets the user browse and edit the RELPROD records of one relation in a grid. The constructor
 * opens the tables, defines the columns and loads the rows, and closes the window again if a step
 * fails. CellExit checks what is typed and fills in dependent cells; a choice from a search window
 * opened by CellSearch returns through ReceiveChoice and passes the same checks. Hidden copies of
 * product and packaging show whether a code really changed, so that a description or unit count
 * adjusted by hand survives. Loading and saving go through m_rows.
 */
#include "orders/ui/relation_products_window.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "masters/relation.h"
#include "orders/relation_products.h"
#include "products/packaging.h"
#include "products/product.h"
#include "products/product_load.h"
#include "products/vbn_products.h"
#include "windows/ui/child_window.h"
#include "windows/ui/header_lines.h"
#include "windows/ui/table_browse_rows.h"
#include "windows/ui/worker.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace rf = relation_product_fields;

namespace {

// The kind is the first key field of ETIKS and the layout code the second, so a code that exists
// only as a label is refused in the sticker column.
const char *const kLabelKind = "PRODETIKET";
const char *const kStickerKind = "PRODSTICKR";

// The visible columns in their order; then the hidden last-accepted copies
// of the product and the packaging.
const std::vector<int> kShownFields { 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 8 };

// Index 1 lookup with values padded to their fields; a code field that
// holds its codes right-aligned (a numbered code list) is tried that way too.
bool KeyExists(TDbfTb *table, const QStringList &values)
{
    // Without a table or without values nothing exists, so the callers refuse the code.
    if (table == nullptr || values.isEmpty()) {
        return false;
    }
    TIndexScope index(*table, 1);
    // The list starts with the number of key fields, followed by the field numbers 1, 2 and so on.
    TKeyFields keyFields { std::uint16_t(values.size()) };
    for (qsizetype k = 0; k < values.size(); ++k) {
        keyFields.push_back(std::uint16_t(k + 1));
    }
    // Only the last value changes sides in the second pass. With a field width of 6, "42" is first
    // tried as "42    " and then as "    42".
    for (bool rightAligned : { false, true }) {
        std::vector<QString> key;
        for (qsizetype k = 0; k < values.size(); ++k) {
            const auto width = std::uint16_t(table->FieldSize(int(k) + 1));
            const bool last = k + 1 == values.size();
            key.push_back(rightAligned && last
                    ? PadLeft(values.at(k).trimmed(), width, QLatin1Char(' '))
                    : PadRight(TrimRightSpaces(values.at(k)), width, QLatin1Char(' ')).left(width));
        }
        table->FindKeyFields(key, keyFields);
        // The search may stop at a neighbouring record, so the outcome rests on comparing each key
        // field, without regard to case.
        bool found = !table->Eof();
        for (std::size_t k = 0; k < key.size() && found; ++k) {
            found = table->GetFieldPadded(int(k) + 1).toUpper() == key[k].toUpper();
        }
        if (found) {
            return true;
        }
    }
    return false;
}

// The hidden copies stand right after the visible columns.
int ProductCopyColumn() { return int(kShownFields.size()); }
// With 13 visible columns the copies are columns 13 and 14, counted from 0. This holds only as
// long as DefineColumns appends the product before the packaging.
int PackagingCopyColumn() { return int(kShownFields.size()) + 1; }

// Right-aligns a code in its field: "42" at width 6 becomes "    42".
QString Right(const QString &text, int width)
{
    return PadLeft(text.trimmed(), std::uint16_t(width), QLatin1Char(' '));
}

} // namespace

TRlPrdTbl::TRlPrdTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &header,
    quint16 kindWord, const QString &caption, int top, int left, TBrowseChosen onChosen)
    : TAlgTbl(owner)
{
    // Position 25 of the header values holds the relation number. It is kept trimmed here and
    // aligned again wherever a key is needed.
    m_relation = header.value(25).trimmed();
    std::vector<TTableSpec> tables { TTableSpec(TableIdRELPROD) };
    for (int id : { TableIdVBNPROD, TableIdPROD, TableIdRELATIE, TableIdFUST, TableIdFUSTBEL,
             TableIdVBNSCD, TableIdETIKS }) {
        tables.push_back(TTableSpec(id));
    }
    // Each step needs the one before it: the tables must be open before the grid is initialised,
    // and the columns defined before the window is shown and the rows are loaded.
    bool ok = OpenTables(tables)
        && Initialise(maker, TableIdRELPROD, std::move(onChosen), { QString(), m_relation }, 12, 2,
            kindWord, caption, 0);
    if (ok) {
        m_rows = std::make_unique<TKeyedTableRows>(*this, TableIdRELPROD);
        ok = DefineColumns() && ShowWindow(top, left);
    }
    if (ok) {
        ShowHeaderLabel();
        ok = LoadRows();
    }
    // After a failed step the tables are released and the window is closed; the cells are not
    // filled or entered.
    if (!ok) {
        BrowseTables().CloseAll();
        Venster->close();
        return;
    }
    FillVisibleRows();
    EnterCell();
}

TRlPrdTbl::~TRlPrdTbl() = default;

bool TRlPrdTbl::DefineColumns()
{
    // Product and packaging are in the list twice, once as a visible column and once as a copy, so
    // after loading both hold the stored code and count as unchanged.
    std::vector<int> fields = kShownFields;
    fields.push_back(rf::kProduct);
    fields.push_back(rf::kPackaging);
    if (!m_rows->DefineColumns(fields, 0)) {
        return false;
    }
    // Limits the visible part to the first 13 columns, which keeps the two copies behind them out
    // of sight.
    ShownColumns = int(kShownFields.size());
    for (int copy : { ProductCopyColumn(), PackagingCopyColumn() }) {
        SetColumnPicture(copy, u"a-"_s);
        Grid.SetColumnEditable(copy, false);
    }
    // The remarks are given half their normal column width.
    for (int field : { rf::kRemark1, rf::kRemark2, rf::kRemark3 }) {
        ColumnWidthFactor.Put(ColumnOf(field), 0.5);
    }
    // Search buttons are offered only when saving is allowed, in line with CellSearch, which
    // refuses otherwise.
    if (MaySave) {
        AddColumnButtons({ rf::kProduct, rf::kPackaging, rf::kLabelLayout, rf::kStickerLayout },
            { u"Zoeken"_s, u"Zoeken"_s, u"Zoeken"_s, u"Zoeken"_s }, u"ZZZZ"_s);
        // The hint tells the user what CellExit does with an emptied description: it clears the
        // whole row.
        const int description = ColumnOf(rf::kDescription);
        ColumnHints.Put(description,
            FieldDescriptionText(u"RELPROD"_s, rf::kDescription) + u" ... "_s
                + u" leegmaken = regel wissen"_s);
    } else {
        // Without the right to save, the visible columns are locked too. Numeric pictures keep
        // their leading N, the others become plain; the copies were locked above.
        for (int column = 0; column < ShownColumns; ++column) {
            SetColumnPicture(
                column, GetColumnPicture(column).startsWith(QLatin1Char('N')) ? u"N-"_s : u"-"_s);
            Grid.SetColumnEditable(column, false);
        }
    }
    return true;
}

void TRlPrdTbl::ShowHeaderLabel()
{
    // The relation is looked up by its number right-aligned to six positions, while the label
    // shows it without leading spaces.
    m_headerText = u"Relatienummer: "_s + TrimLeftSpaces(m_relation) + u" - "_s
        + GetRelationName(BrowseTables().GetTable(TableIdRELATIE), Right(m_relation, 6));
    if (HeadingLabels[0] != nullptr) {
        HeadingLabels[0]->SetLeftText(m_headerText);
        HeadingLabels[0]->show();
    }
}

bool TRlPrdTbl::LoadRows()
{
    // Without a relation number the grid stays empty. This is no failure, so the window still
    // opens.
    if (m_relation.isEmpty()) {
        ClearBuffers();
        return true;
    }
    TDbfTb *table = BrowseTables().GetTable(TableIdRELPROD);
    // The key is right-aligned to the width of the relation field, so that it matches the way the
    // number is stored.
    return m_rows->Load({ Right(m_relation, table->FieldSize(rf::kRelation)) }, false);
}

// Gives the two sort values that CellExit needs to find the units of a packaging. The sort codes
// come from the product's VBN code, the values from the product itself. Both results stay empty
// when either lookup fails.
void TRlPrdTbl::LoadingSortValues(const QString &product, QString &first, QString &second)
{
    first.clear();
    second.clear();
    TProductSortCharacteristics characteristics;
    if (!ReadProductSortCharacteristics(
            BrowseTables().GetTable(TableIdPROD), product, characteristics)) {
        return;
    }
    std::array<QString, 4> flags;
    std::array<QString, 4> codes = characteristics.codes;
    // Without sort codes of its VBN code the product has no loading sorts.
    if (!GetVbnProductSortCodes(BrowseTables().GetTable(TableIdVBNSCD), Venster.data(),
            characteristics.vbnCode, flags, codes)) {
        return;
    }
    QStringList codeList, valueList;
    // Code and value at the same position belong together, so both lists are filled in step.
    for (std::size_t i = 0; i < 4; ++i) {
        codeList.append(codes[i]);
        valueList.append(characteristics.values[i]);
    }
    PickLoadingSortValues(codeList, valueList, first, second);
}

bool TRlPrdTbl::LayoutExists(const QString &kind, const QString &code)
{
    return KeyExists(BrowseTables().GetTable(TableIdETIKS), { kind, code });
}

// Checks a cell as it is left. True lets the cursor move on to nextColumn and nextRow; false keeps
// it in the cell. The special cases for an empty product or description set the next cell
// themselves, the other accepted ones leave that to the base class.
bool TRlPrdTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = ColumnField.Get(column);
    const int productColumn = ColumnOf(rf::kProduct);
    const QString text = GetCell(column, row);
    TDbfTb *products = BrowseTables().GetTable(TableIdPROD);
    // A row begins with its product: until that is filled in, text typed in another column is
    // dropped and the cursor goes to the product.
    if (field != rf::kProduct && IsBlank(GetCell(productColumn, row))) {
        SetCell(column, row, QString());
        nextColumn = productColumn;
        nextRow = row;
        return true;
    }
    bool accepted = true;
    switch (field) {
    case rf::kProduct: {
        if (IsBlank(text)) {
            if (mode == 1) {
                // Enter on an empty product: the product search helps on.
                nextColumn = column;
                nextRow = row;
                return false;
            }
            // Leaving an empty product in another way moves on to the product of the next row.
            nextColumn = productColumn;
            nextRow = row + 1;
            return true;
        }
        // Checked and shown in its stored form, not as it was typed.
        const QString product = StoredProductNumber(text);
        accepted = ProductExists(products, product);
        if (accepted) {
            SetCell(column, row, product);
            const int copy = ProductCopyColumn();
            // The description is fetched when it is empty or the product differs from the accepted
            // one. If the copy holds 100, typing 100 again keeps an edited description, while
            // typing 200 replaces it.
            if (IsBlank(GetCell(ColumnOf(rf::kDescription), row))
                || GetCell(copy, row).trimmed() != product.trimmed()) {
                SetCell(ColumnOf(rf::kDescription), row, GetProductDescription(products, product));
            }
            // Updated only after the comparison above, which would otherwise find no change.
            SetCell(copy, row, product);
        }
        break;
    }
    case rf::kDescription:
        if (IsBlank(text)) {
            // The whole row goes; its record at the next save.
            for (int c = 0; c < ColumnCount - 1; ++c) {
                // Clears the visible columns and the two copies; other columns keep their content.
                if (c < ShownColumns || c == ProductCopyColumn() || c == PackagingCopyColumn()) {
                    SetCell(c, row, QString());
                }
            }
            nextColumn = productColumn;
            nextRow = row;
            return true;
        }
        break;
    case rf::kPackaging:
        if (!IsBlank(text)) {
            TDbfTb *packagings = BrowseTables().GetTable(TableIdFUST);
            const QString code = packagings != nullptr
                ? PadLeft(text.trimmed(), std::uint16_t(packagings->FieldSize(fust_fields::kCode)),
                    QLatin1Char(' '))
                : text;
            // An empty description means that the packaging does not exist, so a packaging stored
            // without a description is refused as well.
            accepted = !GetFustDescription(packagings, code).isEmpty();
            if (accepted) {
                SetCell(column, row, code);
                const int units = ColumnOf(rf::kUnits);
                // Same rule as for the description: units typed by hand stay until another
                // packaging is chosen or the cell is emptied.
                if (IsBlank(GetCell(units, row))
                    || GetCell(PackagingCopyColumn(), row).trimmed() != code.trimmed()) {
                    QString first, second;
                    // The number of pieces can depend on the product's sort values, so they are
                    // read from the product in this row.
                    LoadingSortValues(GetCell(productColumn, row), first, second);
                    SetCell(units, row,
                        GetFustPiecesPerUnit(packagings, BrowseTables().GetTable(TableIdFUSTBEL),
                            code, first, second, u"001"_s));
                }
                SetCell(PackagingCopyColumn(), row, code);
            }
        } else {
            // Forgetting the accepted code makes the same packaging count as new when it is
            // entered again, so its units are fetched afresh.
            SetCell(PackagingCopyColumn(), row, QString());
        }
        break;
    case rf::kPrice:
        if (!IsBlank(text)) {
            // Rewritten to the width of the column with three decimals; an empty price stays
            // empty.
            SetCell(column, row, FormatFixedBlankZero(TextToFloat(text), ColumnWidth(column), 3));
        }
        break;
    case rf::kDecorum:
        // Only "D" or nothing is allowed; a small "d" passes and is left as typed.
        accepted = IsBlank(text) || text.trimmed().toUpper() == u"D"_s;
        break;
    case rf::kLabelLayout:
        accepted = IsBlank(text) || LayoutExists(QString::fromUtf8(kLabelKind), text);
        break;
    case rf::kStickerLayout:
        accepted = IsBlank(text) || LayoutExists(QString::fromUtf8(kStickerKind), text);
        break;
    default:
        break;
    }
    // A refused value stays in its cell and keeps the cursor there; the base class is not called.
    if (!accepted) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    return TAlgTbl::CellExit(column, row, mode, nextColumn, nextRow);
}

bool TRlPrdTbl::CellSearch(int column, int row, int mode)
{
    if (!MaySave) {
        return false;
    }
    const int field = ColumnField.Get(column);
    // In this mode the cell is emptied first, so the search opens without a starting text.
    if (mode == 1) {
        SetCell(column, row, QString());
    }
    const QString text = GetCell(column, row).trimmed();
    const QPoint point = Venster ? Venster->mapToGlobal(QPoint(0, 0)) : QPoint();
    TBrowseSearchArguments arguments;
    // Field 1 is the code in PROD and FUST. In ETIKS it holds the kind, so the layout searches
    // below return field 2 instead.
    arguments.returnField = 1;
    switch (field) {
    case rf::kProduct:
        // Numbers in number order, other texts by search code.
        arguments.indexNr = StartsLikeNumber(text) || text.isEmpty() ? 1 : 3;
        return OpenFilteredRecordSearch(TableIdPROD, point, arguments, text, column, u"J"_s, 39);
    case rf::kPackaging:
        // "12" is searched on index 1 and "doos" on index 2; an empty cell also starts on index 1.
        arguments.indexNr = StartsLikeNumber(text) || text.isEmpty() ? 1 : 2;
        return OpenRecordSearch(TableIdFUST, point, arguments, text, column);
    case rf::kLabelLayout:
        arguments.returnField = 2;
        return OpenFilteredRecordSearch(
            TableIdETIKS, point, arguments, text, column, QString::fromUtf8(kLabelKind), 1);
    case rf::kStickerLayout:
        arguments.returnField = 2;
        return OpenFilteredRecordSearch(
            TableIdETIKS, point, arguments, text, column, QString::fromUtf8(kStickerKind), 1);
    default:
        return false;
    }
}

// The tag is the column number that CellSearch passed to the search, which tells where the choice
// belongs.
void TRlPrdTbl::ReceiveChoice(
    QObject *, TDbfTb *table, int tag, const QString &keyText, const QString &)
{
    if (tag < 0 || tag >= ShownColumns || !ColumnEditable(tag)) {
        return;
    }
    const int field = ColumnField.Get(tag);
    QString value = keyText;
    // The field of the chosen record takes precedence; the key text is used only when no table is
    // given.
    if (table != nullptr) {
        value = field == rf::kLabelLayout || field == rf::kStickerLayout ? table->GetFieldPadded(2)
                                                                         : table->GetFieldPadded(1);
    }
    SetCell(tag, CurrentRow, value);
    // The cell was filled by the program and not by typing, so the change is recorded here.
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    // The choice passes the same checks as typed text, so description or units are filled in too.
    // If it is refused, the cursor stays where it was.
    if (CellExit(tag, CurrentRow, 2, nextColumn, nextRow)) {
        // The next cell may lie outside the grid, for instance below the last row. Columns count
        // from 0, rows from 1.
        CurrentColumn = std::clamp(nextColumn, 0, std::max(ShownColumns - 1, 0));
        CurrentRow = std::clamp(nextRow, 1, VisibleRows);
    }
    EnterCell();
}

bool TRlPrdTbl::SaveAll() { return m_rows->SaveAll(); }

void TRlPrdTbl::SaveRow(int row, int fieldCount) { m_rows->SaveRow(row, fieldCount); }

void TRlPrdTbl::HeaderChanged(quint16 kindWord, TDbfTb *record)
{
    if (Venster) {
        BringChildWindowToFront(Venster.data());
    }
    // A missing or inactive record counts as another relation.
    const bool sameRelation = record != nullptr && record->Active()
        && record->GetFieldPadded(1).trimmed() == m_relation.trimmed();
    // The window stays open only for the same relation with an unchanged kind word other than 2;
    // in the remaining cases the browse is cancelled.
    if (kindWord == KindWord() && kindWord != 2 && sameRelation) {
        return;
    }
    Cancel();
}

// Opens one window per maker and relation: when the owner already has such a window it is brought
// to the front and returned instead of a second one.
TAlgChldVen *OpenRelationProducts(QWidget *owner, QWidget *maker, const QStringList &header,
    quint16 kindWord, const QString &caption)
{
    const QString relation = header.value(25).trimmed();
    // Without an owner there is nothing to search, so a new window is opened.
    for (QObject *child :
        owner != nullptr ? owner->findChildren<TAlgChldVen *>() : QList<TAlgChldVen *>()) {
        auto *window = static_cast<TAlgChldVen *>(child);
        // Child windows can hold other workers; for those the cast gives null and they are
        // skipped.
        auto *open = dynamic_cast<TRlPrdTbl *>(window->Werker);
        if (open != nullptr && open->Maker == maker && open->Relation() == relation) {
            BringChildWindowToFront(window);
            return window;
        }
    }
    return OpenWorkerWindow<TRlPrdTbl>(owner, maker, header, kindWord, caption, 0, 0);
}
