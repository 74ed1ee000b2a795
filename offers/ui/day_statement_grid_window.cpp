/*
 * Shows day statements in one editable grid that mixes batch rows from DAGPTY, marked "*", with
 * sales rows from DAGBUY. Loading fills m_grid, and ShowRows feeds its rows to the row buffers as
 * they are asked for. Edits then live in the cells until RowOf turns them back into grid rows,
 * either to be saved or to be rebuilt after a deletion. Hidden columns carry batch fields on both
 * kinds of row, so that a sales row still knows its auction and lot. A failed load makes the
 * window read-only, which blocks searching, deleting and saving.
 */
#include "offers/ui/day_statement_grid_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "masters/relation.h"
#include "offers/day_statement_details.h"
#include "products/packaging.h"
#include "products/product.h"
#include "products/sort_characteristics.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/search_worker.h"
#include "windows/ui/worker.h"

#include "orders/ui/colour_legend.h"

#include <QLabel>
#include <QPushButton>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The DAGPTY fields of the columns; 0 for the sales' columns.
const std::vector<int> kColumnFields = {2,  3,  10, 25, 17, 21, 28, 29, 30, 31, 32, 33, 34, 35, 40, 41, 37, 38, 39, 47,
                                        48, 0,  0,  0,  0,  0,  0,  0,  0,  0,  4,  6,  20, 26, 27, 19, 16, 43, 1,  25};
// RowOf puts these into the lot of a sales row even when their cells are empty. They are the
// fields of the hidden columns, except the stored product number (25).
const int kBuyerRowLotFields[] = {1, 4, 6, 16, 19, 20, 26, 27, 43};

// The first column that shows a DAGPTY field.
int ColumnOfLotField(int field)
{
    // Field 25 stands in the list twice, at columns 3 and 39, and the search answers 3. Column 39
    // keeps the product number that was last accepted.
    const auto at = std::find(kColumnFields.begin(), kColumnFields.end(), field);
    return at == kColumnFields.end() ? -1 : int(at - kColumnFields.begin());
}

// An empty date stays empty instead of going through the conversion, so a period bound that was
// not filled in reaches the selection as a blank.
QString Ymd(const QString &date)
{
    const QString text = date.trimmed();
    return text.isEmpty() ? QString() : DateTextToYmd(text);
}

}  // namespace

TDgAfsTbl::TDgAfsTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &answers, quint16 kindWord,
                     const QString &caption, int left, int top, TBrowseChosen onChosen)
    : TAlgTbl(owner)
    , m_answers(answers)
    , m_kind(kindWord)
{
    // Answer 53 is the letter number. When it is filled, LoadRows selects on it and the heading
    // names the letter as well as the period.
    const bool letterMode = !answers.value(53).trimmed().isEmpty();
    // The chain stops at the first step that fails. The tables come first because LoadRows takes
    // them from BrowseTables(), and the columns must be defined before rows are put into them.
    bool ok = OpenTables({TTableSpec(TableIdDAGPTY), TTableSpec(TableIdDAGBUY), TTableSpec(TableIdRELATIE),
                          TTableSpec(TableIdPROD), TTableSpec(TableIdFUST), TTableSpec(TableIdSRTKM),
                          TTableSpec(TableIdSRTKMGW), TTableSpec(TableIdKWAL)}) &&
              Initialise(maker, TableIdDAGPTY, std::move(onChosen), answers, letterMode ? 8 : 20, 3, kindWord, caption,
                         0) &&
              DefineColumns() && ShowWindow(top, left) && LoadRows();
    if (!ok) {
        BrowseTables().CloseAll();
        Venster->close();
        return;
    }
    // The delete button removes sales; a window that only shows has none.
    if (QPushButton *remove = DeleteButton()) {
        // A caption that already starts with "&" is left alone, otherwise it would get a second
        // one.
        if (!remove->text().startsWith(QLatin1Char('&')))
            remove->setText(u"&"_s + remove->text());
        remove->setVisible(m_kind != 4);
    }
    SaveQuestion = u"Wijzigingen in Dagafschriften"_s;
    FillVisibleRows();
    ShowHeaderLabels();
    // Columns 0 and 1 are fixed, so the cursor starts on the first column after them.
    CurrentColumn = 2;
    CurrentRow = 1;
    EnterCell();
    // The message waits until the grid is filled and the cursor is placed, so the user sees the
    // rows it is about.
    if (m_grid.broken)
        ShowMessageWindow(QString::fromLatin1(kDayStatementGridBroken), 5);
}

bool TDgAfsTbl::DefineColumns()
{
    ColumnCount = SetColumnFields(kColumnFields);
    ShownColumns = kShownColumns;
    FixedColumns = 2;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdDAGPTY, descriptions, pictures))
        return false;
    // The columns of a sale have no DAGPTY field (0 in kColumnFields), so their captions, hints
    // and widths are given here. The three arrays run in step: entry i of each belongs to the same
    // column, and a new column needs an entry in all three and a higher loop bound.
    const std::pair<int, const char *> buyerColumns[] = {{kBuyerColumn, "Koper"},       {kBuyerSearchCodeColumn, "Koper Zc"},
                                                         {kAdminColumn, "AdmN K"},      {kPackagesColumn, "Aant"},
                                                         {kPerPackageColumn, "St/F"},   {kPriceColumn, "Prijs"}};
    const char *const hints[] = {"Rel. Nr. Koper", "Rel. Zc. Koper", "Adm. Nr. Koper", "Aantal Fust", "Aantal per Fust",
                                 "Verkoopprijs"};
    const int widths[] = {6, 10, 6, 8, 8, 10};
    for (int i = 0; i < 6; ++i) {
        ColumnCaptions.Put(buyerColumns[i].first, QString::fromLatin1(buyerColumns[i].second));
        ColumnHints.Put(buyerColumns[i].first, QString::fromLatin1(hints[i]));
        Grid.SetColumnWidth(buyerColumns[i].first, widths[i]);
    }
    Grid.SetColumnWidth(kReferenceColumn, 22);
    Grid.SetColumnWidth(kSequenceColumn, 6);
    Grid.SetColumnWidth(kMarkerColumn, 1);
    // The search code follows from the buyer: CellExit writes it whenever a buyer or an
    // administration number is accepted.
    Grid.SetColumnEditable(kBuyerSearchCodeColumn, false);
    // Kinds other than 1 and 3 only show.
    if (m_kind != 1 && m_kind != 3) {
        for (int column = 0; column < ColumnCount; ++column)
            Grid.SetColumnEditable(column, false);
    } else {
        // Product, packaging, quality, the four sorting codes and values, and
        // the buyer; the buyer's column has no field of DAGPTY.
        AddColumnButtons({25, 17, 21, 28, 29, 30, 31, 32, 33, 34, 35},
                         QStringList(11, u"Zoeken"_s), u"ZZZZZZZZZZZ"_s);
        AddColumnButtonAt(kBuyerColumn, u"Zoeken"_s, true);
    }
    return true;
}

bool TDgAfsTbl::LoadRows()
{
    const QCursor previous = SetHourglassCursor();
    ClearBuffers();
    TDayStatementGridSelection selection;
    selection.company = CurrentCompanyNumber;
    selection.fromYmd = Ymd(m_answers.value(12));
    selection.toYmd = Ymd(m_answers.value(13));
    selection.letterNumber = m_answers.value(53);
    selection.letterSequence = m_answers.value(95);
    TDbfTb *batches = BrowseTables().GetTable(TableIdDAGPTY);
    TDbfTb *buyers = BrowseTables().GetTable(TableIdDAGBUY);
    // Every way out of this method has to put the previous cursor back, this early one included.
    if (!batches || !buyers) {
        RestoreCursor(previous);
        return false;
    }
    if (!LoadDayStatementGrid(*batches, *buyers, BrowseTables().GetTable(TableIdRELATIE), selection, m_grid)) {
        // What was read stays in view; saving it would lose the sales that
        // were not.
        m_readOnly = true;
        for (int column = 0; column < ColumnCount; ++column)
            Grid.SetColumnEditable(column, false);
        ShowGlyphMessage(3, QString::fromLatin1(kDayStatementGridReadOnly), QStringList{m_grid.loadError}, 0);
    }
    ShowRows();
    RestoreCursor(previous);
    // Filling the grid is no edit by the user, so the window starts as unchanged. The answer is
    // true after a failed load too, because false would make the constructor close the window and
    // take the rows that were read with it.
    Modified = false;
    return true;
}

void TDgAfsTbl::ShowRows()
{
    if (!BufferFiles)
        return;
    // The position is shared, so copies of the callback go on from the same row. Each call of
    // ShowRows makes a new one and so starts again at row 0 of m_grid.
    auto next = std::make_shared<std::size_t>(0);
    BufferFiles->SetLowerSource([this, next](TTblTmpFiles &files) {
        if (*next >= m_grid.rows.size())
            return false;
        const TDayStatementGridRow &row = m_grid.rows[(*next)++];
        // The buffer still holds the previous row. Since a row does not set every column, values
        // of a batch would otherwise show through in the sales row after it.
        files.ClearBuffer();
        for (int column = 0; column < ColumnCount; ++column) {
            const int field = kColumnFields[std::size_t(column)];
            // A batch row fills all its DAGPTY columns, a sales row only the hidden ones. Its
            // visible batch cells stay empty while its lot data travels along for FindRowAuction
            // and RowOf.
            if (field > 0 && (row.batchRow || column >= kShownColumns))
                files.SetBufferColumn(column, row.lot.Get(field));
        }
        if (row.batchRow) {
            files.SetBufferColumn(kMarkerColumn, u"*"_s);
        } else {
            files.SetBufferColumn(kBuyerColumn, row.buyer.Get(3));
            files.SetBufferColumn(kBuyerSearchCodeColumn, row.buyerSearchCode);
            files.SetBufferColumn(kAdminColumn, row.buyer.Get(6));
            files.SetBufferColumn(kPackagesColumn, row.buyer.Get(8));
            files.SetBufferColumn(kPerPackageColumn, row.buyer.Get(9));
            files.SetBufferColumn(kPriceColumn, row.buyer.Get(4));
            files.SetBufferColumn(kReferenceColumn, row.buyer.Get(14));
            files.SetBufferColumn(kSequenceColumn, row.buyer.Get(15));
        }
        return true;
    });
}

void TDgAfsTbl::RowColours(TTblRegel &row)
{
    TAlgTbl::RowColours(row);
    const TTblCell *first = row.Cells(0);
    // A row without cells counts as row 0 and so leaves with the colours of the base class, like
    // the rows outside the visible list rows.
    const int r = first != nullptr ? first->Row : 0;
    if (r < 1 || r > VisibleRows)
        return;
    const TTblCell *marker = row.Cells(kMarkerColumn);
    const bool batchRow = marker != nullptr && marker->GetText().trimmed() == u"*"_s;
    // The legend made by ShowHeaderLabels uses the same two colours, so a change here has to be
    // made there too.
    row.TextColour = batchRow ? TColor(0x000000) : TColor(0xFF0000);
}

void TDgAfsTbl::ShowHeaderLabels()
{
    const QString period = m_answers.value(12).trimmed() + u" t/m "_s + m_answers.value(13).trimmed();
    m_headerText = m_answers.value(53).trimmed().isEmpty()
                       ? QString(u"Periode : "_s + period)
                       : u"Briefnr: "_s + m_answers.value(53).trimmed() + u" "_s + m_answers.value(95).trimmed() +
                             u" Periode: "_s + period;
    if (HeadingLabels[0] != nullptr) {
        HeadingLabels[0]->SetLeftText(m_headerText);
        HeadingLabels[0]->show();
    }
    // The legend is made once; a later call only renews the texts and the totals. It takes the
    // place of the second heading label and belongs to that label's parent.
    if (m_legend == nullptr && HeadingLabels[1] != nullptr) {
        auto *legend = new TColourLegend(HeadingLabels[1]->parentWidget(),
                                         {TLegendEntry{TColor(0x000000), u"= Partijregel"_s},
                                          TLegendEntry{TColor(0xFF0000), u"= Koopjes regel(s)"_s}});
        legend->move(HeadingLabels[1]->pos());
        legend->show();
        legend->raise();
        m_legend = legend;
    }
    // The totals come from m_grid and not from the cells, so the rows must have been loaded before
    // this runs.
    const int footer = FooterRow();
    SetCell(kPackagesColumn, footer, FormatFixed(m_grid.packages, ColumnWidth(kPackagesColumn), 0));
    SetCell(kPerPackageColumn, footer, FormatFixed(m_grid.pieces, ColumnWidth(kPerPackageColumn), 0));
    SetCell(kPriceColumn, footer, FormatFixed(m_grid.AveragePrice(), ColumnWidth(kPriceColumn), 3));
}

// The reverse of ShowRows: it rebuilds a grid row from the cells of one screen row. The field
// numbers in both methods must stay equal, otherwise a value would be saved into another field
// than it was read from.
TDayStatementGridRow TDgAfsTbl::RowOf(int row)
{
    TDayStatementGridRow values;
    values.batchRow = GetCell(kMarkerColumn, row).trimmed() == u"*"_s;
    for (int column = 0; column < ColumnCount; ++column) {
        const int field = kColumnFields[std::size_t(column)];
        // The same condition as in ShowRows. For a sales row the visible batch columns are
        // skipped, so they add nothing to its lot.
        if (field > 0 && (values.batchRow || column >= kShownColumns))
            values.lot.Put(field, GetCell(column, row));
    }
    if (!values.batchRow) {
        for (int field : kBuyerRowLotFields) {
            if (values.lot.Get(field).isEmpty())
                values.lot.Put(field, QString());
        }
        values.buyerSearchCode = GetCell(kBuyerSearchCodeColumn, row);
        values.buyer.Put(3, GetCell(kBuyerColumn, row));
        values.buyer.Put(6, GetCell(kAdminColumn, row));
        values.buyer.Put(8, GetCell(kPackagesColumn, row));
        values.buyer.Put(9, GetCell(kPerPackageColumn, row));
        values.buyer.Put(4, GetCell(kPriceColumn, row));
        values.buyer.Put(14, GetCell(kReferenceColumn, row));
        values.buyer.Put(15, GetCell(kSequenceColumn, row));
    }
    return values;
}

QString TDgAfsTbl::FindRowAuction(int row)
{
    const int auctionColumn = 31;  // DAGPTY field 6, hidden
    // The search starts at the row itself and goes up to the nearest row with an auction, but not
    // beyond the first visible row. Without one the answer is empty.
    for (int r = row; r >= 1; --r) {
        const QString auction = GetCell(auctionColumn, r);
        if (!IsBlank(auction))
            return auction;
    }
    return QString();
}

// Checks the cell being left and completes it or the cells that depend on it. True lets the cursor
// go to nextColumn and nextRow; false keeps it on the cell. An empty cell passes without a check.
bool TDgAfsTbl::CellExit(int column, int row, int, int &nextColumn, int &nextRow)
{
    nextRow = row;
    nextColumn = column + 1;
    const QString text = GetCell(column, row);
    // The columns of a sale have field 0, so none of the checks by field below applies to them;
    // they are handled by column number further down.
    const int field = column < kShownColumns ? kColumnFields[std::size_t(column)] : 0;
    auto refuse = [&] {
        nextColumn = column;
        nextRow = row;
        return false;
    };
    if (field == 25 && !IsBlank(text)) {
        TDbfTb *products = BrowseTables().GetTable(TableIdPROD);
        // Product numbers stand right-aligned.
        const QString product =
            products ? PadLeft(text.trimmed(), std::uint16_t(products->FieldWidth(1)), QLatin1Char(' ')) : text;
        if (!ProductExists(products, product))
            return refuse();
        SetCell(column, row, product);
        // Another product brings its sorting codes and values.
        const int stored = int(kColumnFields.size()) - 1;
        // The sorting codes are fetched only when the number really differs from the stored one.
        // Leaving the cell unchanged thus keeps codes and values that were typed by hand.
        if (product.trimmed() != GetCell(stored, row).trimmed()) {
            TProductSortCharacteristics sortings;
            ReadProductSortCharacteristics(products, product, sortings);
            // Columns 6 to 9 are fields 28 to 31 (the codes) and columns 10 to 13 are fields 32 to
            // 35 (the values). Moving columns in kColumnFields means changing these offsets too.
            for (int i = 0; i < 4; ++i) {
                SetCell(6 + i, row, sortings.codes[std::size_t(i)]);
                SetCell(10 + i, row, sortings.values[std::size_t(i)]);
            }
            // RowOf reads this hidden column after column 3, and both go into field 25. Without
            // this copy the old number would overwrite the new one when the row is read back.
            SetCell(stored, row, product);
        }
    } else if (field == 17 && !IsBlank(text)) {
        // The cell gets the code that was found, which need not be the text as typed; an empty
        // answer means there is no such packaging.
        const QString code = FindFustCode(BrowseTables().GetTable(TableIdFUST), text);
        if (code.isEmpty())
            return refuse();
        SetCell(column, row, code);
    } else if (field == 21 && !IsBlank(text)) {
        TDbfTb *qualities = BrowseTables().GetTable(TableIdKWAL);
        if (qualities == nullptr)
            return refuse();
        TIndexScope scope(*qualities, 1);
        // The typed code is filled up to the width of the field, and the record found must hold
        // exactly that text, so the beginning of a longer code is refused.
        const QString key[1] = {PadRight(text.trimmed(), std::uint16_t(qualities->FieldWidth(1)), QLatin1Char(' '))};
        if (!qualities->FindKeyFields(key, TKeyFields{1, 1}) || qualities->GetFieldPadded(1) != key[0])
            return refuse();
    } else if (field >= 28 && field <= 31 && !IsBlank(text)) {
        if (!SortCharacteristicExists(BrowseTables().GetTable(TableIdSRTKM), text))
            return refuse();
    } else if (field >= 32 && field <= 35 && !IsBlank(text)) {
        // The value is checked against its own characteristic, which stands four columns to the
        // left: the value in column 10 belongs to the code in column 6.
        if (!SortValueExists(BrowseTables().GetTable(TableIdSRTKMGW), GetCell(column - 4, row), text))
            return refuse();
    }
    if (column == kBuyerColumn && !IsBlank(text)) {
        TDbfTb *relations = BrowseTables().GetTable(TableIdRELATIE);
        // Relation numbers stand right-aligned.
        const QString relation =
            relations ? PadLeft(text.trimmed(), std::uint16_t(relations->FieldWidth(1)), QLatin1Char(' ')) : text;
        if (!RelationExists(relations, relation))
            return refuse();
        SetCell(kBuyerColumn, row, relation);
        SetCell(kBuyerSearchCodeColumn, row, GetRelationSearchCode(relations, relation));
        // A buyer's administration number depends on the auction, so the auction of the row is
        // looked up first. The cursor then skips the search code, which cannot be edited.
        SetCell(kAdminColumn, row, GetRelationAdminNumber(relations, relation, FindRowAuction(row), false));
        nextColumn = kAdminColumn;
    } else if (column == kAdminColumn && !IsBlank(text)) {
        TDbfTb *relations = BrowseTables().GetTable(TableIdRELATIE);
        // The other way round: the number typed, together with the auction, gives the buyer. When
        // none is found, the buyer and search code are emptied, so that the former buyer does not
        // stay beside a number that is not his.
        const QString relation = BuyerOfAdminNumber(relations, FindRowAuction(row), text);
        if (relation.isEmpty()) {
            ShowMessageWindow(QString::fromLatin1(kUnknownBuyerAtAuction), 5);
            SetCell(kBuyerColumn, row, QString());
            SetCell(kBuyerSearchCodeColumn, row, QString());
            nextColumn = column;
            return false;
        }
        SetCell(kBuyerColumn, row, relation);
        SetCell(kBuyerSearchCodeColumn, row, GetRelationSearchCode(relations, relation));
    } else if (column == kPriceColumn && !IsBlank(text)) {
        bool number = false;
        // Both comma and point are accepted: "0,4" is read as 0.4 and shown as 0.40. Text that is
        // no number keeps the cursor on the cell.
        const double price = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
        if (!number) {
            nextColumn = column;
            return false;
        }
        SetCell(kPriceColumn, row, FormatFixed(price, ColumnWidth(kPriceColumn), 2));
    }
    // Past the last visible column the cursor goes to the next row, at column 2 because the first
    // two are fixed.
    if (nextColumn >= kShownColumns) {
        nextColumn = 2;
        nextRow = row + 1;
    }
    // The cell may have been padded, replaced or formatted above, so the current text is read from
    // it again.
    CellText = GetCell(column, row);
    return true;
}

bool TDgAfsTbl::CellSearch(int column, int row, int mode)
{
    if (m_readOnly || (m_kind != 1 && m_kind != 3) || column < 0 || column >= kShownColumns)
        return false;
    const int field = kColumnFields[std::size_t(column)];
    const bool searched = column == kBuyerColumn || field == 25 || field == 17 || field == 21 ||
                          (field >= 28 && field <= 35);
    if (!searched)
        return false;
    // Mode 1 empties the cell first, so the search opens without a starting text.
    if (mode == 1)
        SetCell(column, row, QString());
    const QString text = GetCell(column, row).trimmed();
    TTblLabel *label = Label(column, row);
    // The search window opens just below the cell, in screen coordinates. The column goes along as
    // the tag by which ReceiveChoice knows where the choice belongs.
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    TBrowseSearchArguments arguments;
    if (column == kBuyerColumn)
        return OpenRecordSearch(TableIdRELATIE, point, arguments, text, column);
    switch (field) {
    case 25:
        // The active products (field 39 "J"), by number, or by name for a
        // typed text.
        arguments.indexNr = text.isEmpty() || StartsLikeNumber(text) ? 1 : 5;
        return OpenFilteredRecordSearch(TableIdPROD, point, arguments, text, column, u"J"_s, 39);
    case 17:
        return OpenRecordSearch(TableIdFUST, point, arguments, text, column);
    case 21:
        return OpenRecordSearch(TableIdKWAL, point, arguments, text, column);
    default:
        break;
    }
    // Only fields 28 to 35 get this far: up to 31 they are codes, above that values.
    if (field <= 31)
        return OpenRecordSearch(TableIdSRTKM, point, arguments, text, column);
    // The values of the characteristic in the matching code column.
    TDbfTb *values = BrowseTables().GetTable(TableIdSRTKMGW);
    const QString code = GetCell(column - 4, row);
    // Without a characteristic there is nothing to select the values by, so no search opens.
    if (IsBlank(code))
        return false;
    const QString filter =
        values ? PadRight(code.trimmed(), std::uint16_t(values->FieldWidth(1)), QLatin1Char(' ')) : code;
    return OpenFilteredRecordSearch(TableIdSRTKMGW, point, arguments, text, column, filter, 1);
}

void TDgAfsTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    if (table == nullptr || tag < 0 || tag >= kShownColumns) {
        TAlgTbl::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    const int field = kColumnFields[std::size_t(tag)];
    // A record of SRTKMGW has the characteristic in field 1 and its value in field 2, so a sorting
    // value is taken from field 2. The other searches take field 1 of the chosen record, whatever
    // key text came along.
    const bool sortValue = tag != kBuyerColumn && field >= 32 && field <= 35;
    TAlgTbl::ReceiveChoice(sender, table, tag, table->GetFieldPadded(sortValue ? 2 : 1), fieldText);
}

QString TDgAfsTbl::RowStatusText(int row, bool &buyerRow)
{
    buyerRow = false;
    auto lotField = [this, row](int field) { return GetCell(ColumnOfLotField(field), row).trimmed(); };
    if (GetCell(kMarkerColumn, row).trimmed() == u"*"_s) {
        return u"Verk.datum: "_s + lotField(4) + u"   Veiling: "_s + lotField(6) + u" - "_s + lotField(20) +
               u"   Goedgek.: "_s + lotField(26) + u" - "_s + lotField(27) + u"   Def.: "_s + lotField(19) +
               u"   Keurm.code: "_s + lotField(16);
    }
    const QString relation = GetCell(kBuyerColumn, row);
    // A row without buyer and reference has nothing to tell; the empty text makes EnterCell take
    // the colours off the status line.
    if (IsBlank(relation) && IsBlank(GetCell(kReferenceColumn, row)))
        return QString();
    buyerRow = true;
    TDbfTb *relations = BrowseTables().GetTable(TableIdRELATIE);
    // Packages x pieces per package x price, from the cells as they stand: 10 x 50 x 0.40 shows
    // 200.00, also before saving.
    const double turnover = TextToFloat(GetCell(kPackagesColumn, row)) * TextToFloat(GetCell(kPerPackageColumn, row)) *
                            TextToFloat(GetCell(kPriceColumn, row));
    return u"Koper: "_s + GetRelationName(relations, relation) + u"   E-mail: "_s +
           GetRelationEmail(relations, relation).trimmed() + u"   Tel.nr: "_s +
           GetRelationPhone(relations, relation).trimmed() + u"   Omzet: "_s + FormatFixed(turnover, 12, 2).trimmed();
}

void TDgAfsTbl::EnterCell()
{
    // The base class goes first, since the text and colours set below must be the last ones on the
    // status line.
    TAlgTbl::EnterCell();
    QLabel *status = StatusLine();
    if (status == nullptr || CurrentRow < 1 || CurrentRow > VisibleRows)
        return;
    bool buyerRow = false;
    const QString text = RowStatusText(CurrentRow, buyerRow);
    QPalette palette = status->palette();
    if (text.isEmpty()) {
        status->setAutoFillBackground(false);
        status->setPalette(QPalette());
        return;
    }
    palette.setColor(QPalette::Window, buyerRow ? QColor(0, 0, 255) : QColor(128, 128, 128));
    palette.setColor(QPalette::WindowText, buyerRow ? QColor(255, 255, 255) : QColor(255, 255, 0));
    status->setAutoFillBackground(true);
    status->setPalette(palette);
    status->setText(text);
}

bool TDgAfsTbl::SaveAll()
{
    if (m_readOnly) {
        ShowGlyphMessage(3, QString::fromLatin1(kDayStatementGridReadOnly), QStringList(), 0);
        return false;
    }
    const QCursor previous = SetHourglassCursor();
    // Rows reach the buffers only when asked for, so the rest is fetched first; the loop must see
    // the whole list and not just what was scrolled into view.
    FetchAllRows();
    const int scratch = ScratchRow();
    TDayStatementGrid grid;
    for (int n = 1; n <= ListRowCount(); ++n) {
        // RowOf reads cells, so each buffered row passes through the scratch row. The visible rows
        // stay as they are, and the scratch row is cleared afterwards.
        ReadRow(n, scratch);
        grid.rows.push_back(RowOf(scratch));
    }
    GridRow(scratch)->Clear();
    QString failure;
    TDbfTb *batches = BrowseTables().GetTable(TableIdDAGPTY);
    TDbfTb *buyers = BrowseTables().GetTable(TableIdDAGBUY);
    // When saving fails, Modified is left as it was, so the edits still count as unsaved and the
    // user can try again.
    if (!batches || !buyers || !SaveDayStatementGrid(*batches, *buyers, grid, &failure)) {
        RestoreCursor(previous);
        ShowGlyphMessage(3, u"Dagafschriften konden niet bewaard worden"_s, QStringList{failure}, 0);
        return false;
    }
    Modified = false;
    RestoreCursor(previous);
    return true;
}

void TDgAfsTbl::Delete()
{
    // The cell is left before anything is read, and each way out enters a cell again, so the grid
    // does not stay without a current cell.
    LeaveCell();
    if (m_readOnly || (m_kind != 1 && m_kind != 3) || CurrentRow < 1 || CurrentRow > VisibleRows) {
        EnterCell();
        return;
    }
    FetchAllRows();
    const int scratch = ScratchRow();
    std::vector<TDayStatementGridRow> rows;
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        rows.push_back(RowOf(scratch));
    }
    GridRow(scratch)->Clear();
    // The index counts from 0 over the whole list: with 20 rows scrolled off above and the cursor
    // on visible row 3, it is 22.
    const int at = UpperCount() + CurrentRow - 1;
    // The rows as they are on screen replace the loaded ones, so edits not yet saved survive the
    // rebuild below.
    m_grid.rows = std::move(rows);
    QString refusal;
    if (!DeleteDayStatementGridBuyerRow(m_grid, at, &refusal)) {
        if (!refusal.isEmpty())
            ShowMessageWindow(refusal, 5);
        EnterCell();
        return;
    }
    // The rows below move up; the view starts again at the top.
    ClearBuffers();
    ShowRows();
    FillVisibleRows();
    // The cursor may stand below the shortened list: on row 5 with 4 rows left it goes to 4, and
    // with none left it stays at 1.
    CurrentRow = std::min(CurrentRow, std::max(1, ListRowCount()));
    // The sale is gone from m_grid and the view only; the tables follow when SaveAll writes the
    // grid.
    Modified = true;
    EnterCell();
}

TAlgChldVen *OpenDayStatementGrid(QWidget *owner, QWidget *maker, const QStringList &answers, quint16 kindWord,
                                  const QString &caption, int left, int top, TBrowseChosen onChosen)
{
    return OpenWorkerWindow<TDgAfsTbl>(owner, maker, answers, kindWord, caption, left, top, std::move(onChosen));
}
