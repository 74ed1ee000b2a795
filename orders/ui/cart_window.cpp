/*
 * Shows the carts of one order in an editable grid and gives the edited rows back to be stored.
 * The constructor runs the opening steps in a fixed order, from tables to columns, window, lock
 * and rows, and a step that fails closes everything again. After that the grid cells hold the
 * edits, while m_rows holds the loaded rows, the totals and the warning. CellExit carries a
 * changed quantity from the cells to m_rows and back, and SaveAll collects the grid rows through
 * SaveRow before one joint save. BindCartLoadingWindow makes the window reachable from the order
 * window.
 */
#include "orders/ui/cart_window.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "masters/relation.h"
#include "orders/cart_loading.h"
#include "orders/order.h"
#include "orders/ui/order_header_window.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace cc = cart_columns;
namespace cf = cart_fields;
namespace lf = order_line_fields;

namespace {

// The columns, in order; 0 for a column without ORDREG field.
const std::vector<int> kColumnFields = { lf::kKind, lf::kProductSearchCode, lf::kBuyerRemark,
    lf::kDescription, lf::kPackaging, lf::kPackages, lf::kUnitsPerPackage, lf::kPackagesPerLayer,
    lf::kLayersPerCart, lf::kCarts, lf::kLayers, 0, 0, 0, 0, 0, 0, 0, 0, 0, lf::kMessageFile,
    lf::kMessageTime, 0, 0, lf::kOrderKey, lf::kOrderNumber, lf::kLineNumber, lf::kPosition, 0,
    0 /* placeholder */ };

// Describes a grid column whose width is taken from a KARBEL field. The field number serves the
// width alone; the cell contents come from the rows that LoadRows supplies.
struct TCartColumn {
    int column;
    int field; // KARBEL field of the width
    const char *caption;
    const char *hint;
    const char *picture;
    bool editable;
    // A factor of 0 means that DefineColumns sets no width factor for the column.
    double factor;
};
// The entries for loaded packages and loaded layers name the same KARBEL fields as the editable
// packages and layers, so each pair has equal widths. They carry a second figure per row, which
// CellExit passes along with the edited one.
const TCartColumn kCartColumns[] = {
    { cc::kCartNumber, cf::kCartNumber, "Kar nr", "Kar nummer", "N", true, 1.5 },
    { cc::kTrolley, cf::kTrolley, "Kar ID", "Kar identificatie nummer", "N", true, 1.5 },
    { cc::kPackages, cf::kPackages, "At. Fu", "Aantal fusten", "N", true, 1.5 },
    { cc::kLayers, cf::kLayers, "At. Lb", "Aantal legborden", "N", true, 1.5 },
    { cc::kLetterNumber, cf::kLetterNumber, "AvbrNr", "Aanvoerbriefnummer", "N", false, 0 },
    { cc::kLetterVersion, cf::kLetterVersion, "BrfVNr", "Aanvoerbriefvolgnr.", "N", false, 0 },
    { cc::kScans, cf::kScanned, "Scan", "Aantal keer gescand", "N", true, 1.5 },
    { cc::kRfid, cf::kRfidNumber, "RFID-nr v/d kar", "RFID-nummer van de kar", "C", true, 0 },
    { cc::kRfidVersion, cf::kRfidVersion, "Ver.", "RFID-versie ... [Tab] = Zoeken", "C", true, 0 },
    { cc::kLoadedPackages, cf::kPackages, "", "", "N-", false, 0 },
    { cc::kLoadedLayers, cf::kLayers, "", "", "N-", false, 0 },
    { cc::kStoredSequence, cf::kSequence, "", "", "N-", false, 0 },
};

const std::pair<int, double> kLineFactors[] = { { cc::kProduct, 0.8 }, { cc::kBuyerRemark, 0.9 },
    { cc::kDescription, 0.6 }, { cc::kPackaging, 0.9 }, { cc::kLinePackages, 1.1 },
    { cc::kUnitsPerPackage, 1.1 }, { cc::kPackagesPerLayer, 1.2 }, { cc::kLayersPerCart, 1.1 } };

// Rounds to a whole number and pads with blanks on the left, so 12 in a width of 5 becomes three
// blanks and "12". The width is raised to at least 1 before the cast, because a negative width
// would turn into a very large unsigned one.
QString Whole(double value, int width)
{
    return PadLeft(QString::number(RoundToInteger(value)), std::uint16_t(std::max(width, 1)),
        QLatin1Char(' '));
}

} // namespace

// The header part of m_rows is built from the key values before a table is open. A failure leaves
// a constructed object whose tables and window have been closed, so nothing may be added after a
// Fail without returning first.
TKarBelTbl::TKarBelTbl(TAlgChldVen *owner, QWidget *maker, int top, int left,
    const QStringList &keyValues, quint16 kindWord, const QString &caption, TBrowseChosen onChosen)
    : TAlgTbl(owner)
    // The header names the delivery date OVDTM beside the delivery time OVTD,
    // as the order and its letters do; the order date OODTM is another day.
    , m_rows(keyValues.value(1), keyValues.value(2), keyValues.value(4),
          keyValues.value(order_fields::kDeliveryDate), keyValues.value(24))
{
    // The chain stops at the first step that fails. DefineColumns needs the KARBEL table opened
    // here for its field sizes, and ShowWindow comes last so that the window appears with its
    // columns defined.
    if (!OpenTables(
            { TTableSpec(TableIdPROD), TTableSpec(TableIdKARBEL), TTableSpec(TableIdORDREG) })
        // Three lines above the grid: the two heading labels (order and
        // warning) stand 2.4 and 1.4 rows above it, inside the window.
        || !Initialise(
            maker, TableIdORDREG, std::move(onChosen), keyValues, 15, 3, kindWord, caption, 0)
        || !DefineColumns() || !ShowWindow(top, left)) {
        Fail();
        return;
    }
    // Another window or workstation working on the order's carts: the lock
    // routine has said so; nothing is loaded.
    if (!LockItem(m_rows.LockItem())) {
        Fail();
        return;
    }
    ShowHeader();
    if (!LoadRows()) {
        Fail();
        return;
    }
    // The starting cell is chosen after loading, because EnterCell works on the row that
    // CurrentRow names.
    CurrentColumn = cc::kCartNumber;
    CurrentRow = 1;
    EnterCell();
}

TKarBelTbl::~TKarBelTbl() = default;

// Undoes a half-finished opening, tables first and then the window. The constructor returns
// directly after each call and touches no member any more.
void TKarBelTbl::Fail()
{
    BrowseTables().CloseAll();
    CloseWindow();
}

// Works from general to specific: the ORDREG fields give the columns their base, then the cart
// columns get their own width, picture, caption and hint. False means that the arrays or the
// KARBEL table were not available, and the constructor then closes the window.
bool TKarBelTbl::DefineColumns()
{
    ColumnCount = SetColumnFields(kColumnFields);
    // Column numbers start at 0, so the number of shown columns is one more than the last shown
    // index.
    ShownColumns = cc::kLastShown + 1;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdORDREG, descriptions, pictures)) {
        return false;
    }
    TDbfTb *carts = BrowseTables().GetTable(TableIdKARBEL);
    if (carts == nullptr) {
        return false;
    }
    for (int column = 0; column <= cc::kLineLayers; ++column) {
        Grid.SetColumnEditable(column, false);
    }
    for (const TCartColumn &c : kCartColumns) {
        Grid.SetColumnWidth(c.column, carts->FieldSize(c.field));
        SetColumnPicture(c.column, QString::fromUtf8(c.picture));
        Grid.SetColumnEditable(c.column, c.editable);
        ColumnCaptions.Put(c.column, QString::fromUtf8(c.caption));
        ColumnHints.Put(c.column, QString::fromUtf8(c.hint));
        if (c.factor > 0) {
            ColumnWidthFactor.Put(c.column, c.factor);
        }
    }
    for (const auto &[column, factor] : kLineFactors) {
        ColumnWidthFactor.Put(column, factor);
    }
    // Runs after the cart columns have been set, so from the message time onwards read-only wins
    // over whatever was set before.
    for (int column = cc::kMessageTime; column < ColumnCount; ++column) {
        Grid.SetColumnEditable(column, false);
    }
    return true;
}

void TKarBelTbl::ShowHeader()
{
    SaveQuestion = m_rows.SaveQuestion();
    if (HeadingLabels[0] != nullptr) {
        HeadingLabels[0]->SetLeftText(
            m_rows.HeaderLeft(GetRelationName(nullptr, KeyValues().Get(4))));
        HeadingLabels[0]->SetRightText(m_rows.HeaderRight());
        HeadingLabels[0]->show();
    }
    // The size is raised from the label's current font, for example from 9 to 11 points, so each
    // call of ShowHeader adds another 2. The text starts empty and is filled by CellExit.
    if (HeadingLabels[1] != nullptr) {
        QFont font = HeadingLabels[1]->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() + 2);
        HeadingLabels[1]->setFont(font);
        HeadingLabels[1]->setStyleSheet(u"color: red;"_s);
        HeadingLabels[1]->SetLeftText(QString());
        HeadingLabels[1]->show();
    }
}

// Fetches the rows through m_rows and lets the grid draw them from a buffer source. The cursor is
// restored before the result is tested, so a failed load does not leave the hourglass standing.
bool TKarBelTbl::LoadRows()
{
    const QCursor previous = SetHourglassCursor();
    ClearBuffers();
    const bool loaded = m_rows.Load(Venster.data());
    RestoreCursor(previous);
    if (!loaded) {
        return false;
    }
    if (BufferFiles) {
        // The source function cannot change its own captures, so the position stands behind a
        // shared pointer; copies of the function then also continue from the same place. The rows
        // are a copy of their own, independent of later changes in m_rows.
        auto next = std::make_shared<std::size_t>(0);
        std::vector<TCartRow> rows = m_rows.Rows();
        const int columns = ColumnCount - 1;
        BufferFiles->SetLowerSource([rows = std::move(rows), next, columns](TTblTmpFiles &files) {
            // Each call delivers one row. With 3 rows the calls see positions 0, 1 and 2, and the
            // fourth returns false to report the end.
            if (*next >= rows.size()) {
                return false;
            }
            const TCartRow &row = rows[(*next)++];
            files.ClearBuffer();
            // The limit is the smaller of the grid's columns less one and the cells of a row, so
            // the index never runs past the row.
            for (int column = 0; column < columns && column < cc::kCount; ++column) {
                files.SetBufferColumn(column, row[std::size_t(column)]);
            }
            return true;
        });
    }
    FillVisibleRows();
    WriteTotals();
    return true;
}

// Needs totals that m_rows has already brought up to date, which is why it follows Load and
// ExitQuantityCell. Each figure is padded to the width of its own column.
void TKarBelTbl::WriteTotals()
{
    const TCartTotals &t = m_rows.Totals();
    const int footer = FooterRow();
    SetCell(cc::kLinePackages, footer, Whole(t.linePackages, ColumnWidth(cc::kLinePackages)));
    SetCell(cc::kLineLayers, footer, Whole(t.lineLayers, ColumnWidth(cc::kLineLayers)));
    SetCell(cc::kLineCarts, footer, Whole(t.lineCarts, ColumnWidth(cc::kLineCarts)));
    SetCell(cc::kPackages, footer, Whole(t.cartPackages, ColumnWidth(cc::kPackages)));
    SetCell(cc::kLayers, footer, Whole(t.cartLayers, ColumnWidth(cc::kLayers)));
}

QString TKarBelTbl::WarningText() const
{
    return HeadingLabels[1] != nullptr ? HeadingLabels[1]->text() : QString();
}

bool TKarBelTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    bool accepted = true;
    if (column == cc::kPackages || column == cc::kLayers) {
        const int loaded = column == cc::kPackages ? cc::kLoadedPackages : cc::kLoadedLayers;
        // A partly filled row is enough here: just the edited cell and its loaded counterpart are
        // set, the other cells stay empty. Both are written back afterwards, also when the value
        // is refused, so the grid shows what m_rows left in them.
        TCartRow cells;
        cells[std::size_t(column)] = GetCell(column, row);
        cells[std::size_t(loaded)] = GetCell(loaded, row);
        accepted = m_rows.ExitQuantityCell(cells, column);
        SetCell(column, row, cells[std::size_t(column)]);
        SetCell(loaded, row, cells[std::size_t(loaded)]);
        WriteTotals();
    } else if (column == cc::kRfidVersion) {
        accepted = TCartLoadingRows::IsKnownRfidVersion(Venster.data(), GetCell(column, row));
    }
    // The warning is refreshed before the refusal is handled, so it is also current when the user
    // has to stay in the cell.
    if (HeadingLabels[1] != nullptr) {
        HeadingLabels[1]->SetLeftText(m_rows.Warning());
    }
    // A refused value skips the base class, and nextColumn and nextRow keep the values the caller
    // gave them.
    if (!accepted) {
        return false;
    }
    return TAlgTbl::CellExit(column, row, mode, nextColumn, nextRow);
}

bool TKarBelTbl::CellSearch(int column, int row, int)
{
    if (column != cc::kRfidVersion) {
        return false;
    }
    TTblLabel *label = Label(column, row);
    // The search list opens at the lower left corner of the cell; without a label the point is
    // 0,0.
    const QPoint point
        = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    return OpenFilteredRecordSearch(TableIdKEUZE, point, TBrowseSearchArguments { 2, 1, {} },
        GetCell(column, row).trimmed(), column, u"RFIDRVER"_s, 1);
}

// The tag is the column to fill, and the row is the one current when the choice arrives. For the
// RFID version field 2 of the chosen record is taken; otherwise the field text goes before the key
// text, which remains as the last resort.
void TKarBelTbl::ReceiveChoice(
    QObject *, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    QString text = keyText;
    if (tag == cc::kRfidVersion && table != nullptr && table->Active()) {
        text = table->GetFieldPadded(2);
    } else if (!fieldText.isEmpty()) {
        text = fieldText;
    }
    SetCell(tag, CurrentRow, text);
    Modified = true;
    int nextColumn = 0;
    int nextRow = 0;
    // Sends the chosen value through the same check and warning as a typed one. The next cell
    // lands in two local variables and is not used.
    CellExit(tag, CurrentRow, 2, nextColumn, nextRow);
}

void TKarBelTbl::DeleteAll()
{
    const QCursor previous = SetHourglassCursor();
    m_rows.DeleteAll(Venster.data());
    RestoreCursor(previous);
}

// Reads the full kCount columns and not just those up to kLastShown, because m_rows.Save also
// receives the cells that the user does not see.
TCartRow TKarBelTbl::RowFromGrid(int gridRow)
{
    TCartRow row;
    for (int column = 0; column < cc::kCount; ++column) {
        row[std::size_t(column)] = GetCell(column, gridRow);
    }
    return row;
}

bool TKarBelTbl::SaveAll()
{
    m_saving.clear();
    // Every row through SaveRow (the framework's walk), then one save of them
    // all: the order's carts are renumbered in row order.
    TAlgTbl::SaveAll();
    const std::vector<TCartRow> rows = std::move(m_saving);
    // A vector that has been moved from has no guaranteed contents, so it is emptied explicitly
    // for the next save.
    m_saving.clear();
    // A record that cannot be written raises; the framework reports it and
    // keeps the window open with its rows.
    Modified = true;
    const bool saved = m_rows.Save(Venster.data(), rows);
    Modified = !saved;
    return saved;
}

// Writes nothing itself; it adds the row to m_saving in the order of the walk. SaveAll empties
// that list first, so rows from an earlier walk cannot slip in.
void TKarBelTbl::SaveRow(int row, int) { m_saving.push_back(RowFromGrid(row)); }

TAlgChldVen *OpenCartLoadingWindow(QWidget *owner, QWidget *maker, int top, int left,
    const QStringList &orderKeyValues, quint16 kindWord, const QString &openerCaption,
    TBrowseChosen onChosen)
{
    return OpenWorkerWindow<TKarBelTbl>(owner, maker, top, left, orderKeyValues, kindWord,
        openerCaption + u" - Belading"_s, std::move(onChosen));
}

void BindCartLoadingWindow()
{
    OrderWindowHooks().openCartLoading = [](TOrdkMut &worker, const TStrList &header, int mode) {
        // The header is copied from item 0, so the item numbers stay the same and the constructor
        // finds the buyer at 4 and the delivery time at 24.
        QStringList values;
        for (int i = 0; i < header.Count(); ++i) {
            values << header.Get(i);
        }
        QWidget *opener = worker.Venster.data();
        // The window opens halfway down the opener: at y 100 with a height of 400 the top becomes
        // 300.
        const int top = opener != nullptr ? opener->y() + opener->height() / 2 : 0;
        const int left = opener != nullptr ? opener->x() : 0;
        return OpenCartLoadingWindow(worker.Eignr.data(), opener, top, left, values, quint16(mode),
                   opener != nullptr ? opener->windowTitle() : QString())
            != nullptr;
    };
}
