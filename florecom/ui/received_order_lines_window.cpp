/*
 * Shows the lines of one received order (FEORDR) in a grid and lets the user judge, change and
 * save them. The lines themselves live in a model: text typed in a cell is copied to the model,
 * the model applies its rules, and the row is then written back to the grid, where a marker column
 * decides its colour. A hidden token cell ties each filled grid row to its model row. Build sets
 * everything up in a fixed order, and characteristics, contacts and requirements open in one
 * shared side window, RglTbl, which closes along with the grid.
 */
#include "florecom/ui/received_order_lines_window.h"

#include "core/general/text_functions.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "core/ui/window_helpers.h"
#include "florecom/ui/received_line_windows.h"
#include "products/product.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/worker.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The row colours, 0x00BBGGRR.
constexpr TColor kOrange = 0x4080FF; // red 255, green 128, blue 64: price other than agreed
constexpr TColor kBrown = 0x004080; // red 128, green 64, blue 0: loading incomplete
constexpr TColor kRed = 0x0000FF; // an invalid code
constexpr TColor kLinesWindowTestOrder = 0x7474E7; // red 231, green 116, blue 116

// Turns a colour into a Qt style sheet rule. Red is in the lowest byte, so the bytes are taken
// from low to high: 0x4080FF gives 0xFF, 0x80, 0x40, which becomes "rgb(255,128,64)".
QString ColourSheet(TColor colour, bool background)
{
    const QString rgb = u"rgb(%1,%2,%3)"_s.arg(colour & 0xFF).arg((colour >> 8) & 0xFF).arg((colour >> 16) & 0xFF);
    return (background ? u"background-color: "_s : u"color: "_s) + rgb + u";"_s;
}

// Hidden columns that keep a field's value as loaded.
int RememberedFieldOfColumn(int column)
{
    // The case labels are column numbers and the results field numbers. 0 means the column shows
    // the current cell instead of a remembered value; FillGridRow depends on that.
    switch (column) {
    case 62: return fe_lines::kCarts;
    case 63: return fe_lines::kPackages;
    case 87: return fe_lines::kStatus;
    case 88: return fe_lines::kProduct;
    case 89: return fe_lines::kDescription;
    case 90: return fe_lines::kPackaging;
    case 91: return fe_lines::kLayersPerCart;
    default: return 0;
    }
}

} // namespace

// Runs Build and turns both ways of failing, false and a thrown exception, into the same clean-up,
// so no exception from Build leaves the constructor. The table id passed in is ignored: Build
// names TableIdFEORDR itself.
TFEOrdrTbl::TFEOrdrTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int colourScheme,
                       const QString &caption, quint16 kindWord, const QStringList &headerValues,
                       TBrowseChosen onChosen)
    : TAlgTbl(owner)
{
    (void)tableId;
    bool ok = false;
    try {
        ok = Build(maker, top, left, headerValues, kindWord, caption, colourScheme, std::move(onChosen));
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Gegevens konden niet gelezen worden"_s, QStringList{QString::fromUtf8(error.what())}, 0);
        ok = false;
    }
    // Build can stop before or after the window exists, so the tables are closed in either case
    // and the window only if there is one.
    if (!ok) {
        BrowseTables().CloseAll();
        if (Venster) {
            Venster->close();
        }
    }
}

TFEOrdrTbl::~TFEOrdrTbl() = default;

// Opens the tables, makes the grid, loads the lines and puts the cursor in the product column. The
// order of the steps matters, because later ones use what earlier ones set; a false from any of
// them ends the opening and the constructor cleans up.
bool TFEOrdrTbl::Build(QWidget *maker, int top, int left, const QStringList &headerValues, quint16 kindWord,
                       const QString &caption, int colourScheme, TBrowseChosen onChosen)
{
    std::vector<TTableSpec> tables;
    for (const QString &name : FeOrderLineTableNames()) {
        tables.emplace_back(name);
    }
    if (!OpenTables(tables)) {
        return false;
    }
    const bool handHeld = GetGlobalsQZT().HandHeldMode;
    if (!Initialise(maker, TableIdFEORDR, std::move(onChosen), headerValues, handHeld ? 5 : 16, handHeld ? 0 : 3,
                    kindWord, caption, colourScheme)) {
        return false;
    }
    if (!DefineColumns()) {
        return false;
    }
    TStrList header(headerValues);
    // Has to come after DefineColumns, which works out m_writable, and before LoadRows and
    // ShowHeaderLabels, which both read the model.
    m_model = std::make_unique<TFeOrderLinesModel>(Venster.data(), BrowseTables(), header, m_writable);
    if (!ShowWindow(top, left)) {
        return false;
    }
    // The general hints are kept apart because EnterCell overwrites m_columnHints with text about
    // the current line. ColumnHintFor starts from the plain copy each time, so the texts of
    // earlier lines do not pile up.
    for (int column = 0; column < ShownColumns && column < m_columnHints.size(); ++column) {
        m_plainHints << m_columnHints.at(column);
        if (TTblLabel *first = Label(column, 1); first != nullptr) {
            first->setToolTip(m_columnHints.at(column));
        }
    }
    BuildInfoPanel();
    MoveWindowUp();
    // One order is reviewed at one workstation at a time.
    if (m_lockWindowId == 0) {
        m_lockWindowId = NewLockWindowId();
    }
    // Without the lock the opening stops here, before any line has been loaded.
    if (!m_model->TakeOrderLock(m_lockWindowId)) {
        return false;
    }
    if (ButtonBar() != nullptr && SaveButton() != nullptr) {
        // The new button goes to the right of whichever of Save and Delete reaches furthest, with
        // 4 pixels between. With Save ending at 80 and Delete at 165, x becomes 169.
        int x = SaveButton()->x() + SaveButton()->width();
        if (DeleteButton() != nullptr) {
            x = std::max(x, DeleteButton()->x() + DeleteButton()->width());
        }
        x += 4;
        m_contactsButton = AddButton(Venster.data(), ButtonBar(), u"&Contactpersonen"_s,
                                     int(std::lround(2.2 * SaveButton()->width())), SaveButton()->height(), x);
        m_contactsButton->move(m_contactsButton->x(), SaveButton()->y());
        m_contactsButton->show();
        connect(m_contactsButton, &QPushButton::clicked, this, [this] { OpenContacts(); });
        if (NavigationPanel() != nullptr) {
            // The larger of the two positions is taken, so the navigation panel can move to the
            // right to make room but never to the left.
            NavigationPanel()->move(std::max(NavigationPanel()->x(), x + 4), NavigationPanel()->y());
        }
    }
    ShowHeaderLabels();
    if (!LoadRows()) {
        return false;
    }
    FillVisibleRows();
    FormResize();
    // ColumnOfField gives a negative number for a field that has no column; the cursor then starts
    // in column 0.
    CurrentColumn = std::max(fe_lines::ColumnOfField(fe_lines::kProduct), 0);
    CurrentRow = 1;
    EnterCell();
    // The price check works on the loaded model lines and can change their markers, so the grid is
    // filled from the model again to show them.
    if (kindWord == 1) {
        m_model->CheckAgreedPrices();
        RefreshAllFromModel();
    }
    // Filling the grid and checking the prices are not changes by the user, so the window starts
    // as unmodified.
    Modified = false;
    return true;
}

// Sets up the columns and decides whether the window may be edited at all. The result, m_writable,
// is what the cell, search and save methods test later on.
bool TFEOrdrTbl::DefineColumns()
{
    std::vector<int> fields(fe_lines::kColumnFields.begin(), fe_lines::kColumnFields.end());
    ColumnCount = SetColumnFields(fields);
    ShownColumns = fe_lines::kVisibleColumns;
    FixedColumns = 2;
    TStrList descriptions;
    TStrList pictures;
    if (!InitTblArrays(TableIdFEORDR, descriptions, pictures)) {
        return false;
    }
    // Writable for kind 1 or 3 with the right to change; an order whose
    // response was made is only shown: its changes would not reach the buyer.
    const bool answered = KeyValues().Get(30).trimmed() == QLatin1String("J");
    // All three conditions must hold: the right to save, kind 1 or 3, and no "J" in header value
    // 30. With kind 3 and a "J" there, for instance, the grid is only shown.
    m_writable = MaySave && (KindWord() == 1 || KindWord() == 3) && !answered;
    if (!m_writable) {
        MaySave = false;
    }
    struct TExtra {
        int column;
        const char *caption;
        const char *picture;
        int width;
        const char *hint;
    };
    // "Eh" is three wide: the unit texts are, and so is the "***" of a unit
    // that is in no code list.
    for (const TExtra &extra : {TExtra{fe_lines::kUnitTextColumn, "Eh", "A-", 3, "Bestel eenheid"},
                                TExtra{fe_lines::kCartTypeTextColumn, "Kr", "A", 3, "Kartype ... [Tab] = Zoeken"},
                                TExtra{fe_lines::kEndCustomerColumn, "Eindklant", "A-", 20, "Klant van de klant"}}) {
        ColumnCaptions.Put(extra.column, QString::fromUtf8(extra.caption));
        SetColumnPicture(extra.column, QString::fromUtf8(extra.picture));
        Grid.SetColumnWidth(extra.column, extra.width);
        ColumnHints.Put(extra.column, QString::fromUtf8(extra.hint));
    }
    // The pairs are keyed by field number, not by column. A field without a column gives a
    // negative column and is passed over.
    for (const auto &[field, factor] : std::initializer_list<std::pair<int, double>>{
             {2, 0.5}, {6, 0.9}, {8, 0.6}, {9, 0.7}, {12, 1.3}, {18, 0.6}, {21, 0.7}, {22, 0.7}, {23, 0.5},
             {24, 0.7}, {25, 0.75}, {27, 0.6}, {46, 0.6}, {89, 0.5}}) {
        const int column = fe_lines::ColumnOfField(field);
        if (column >= 0) {
            ColumnWidthFactor.Put(column, factor);
        }
    }
    // Builds a hint from the field's description in the dictionary plus the given addition. Fields
    // without a visible column are left alone, so the calls below need no check of their own.
    auto hint = [this](int field, const QString &rest) {
        const int column = fe_lines::ColumnOfField(field);
        if (column >= 0 && column < ShownColumns) {
            ColumnHints.Put(column, FieldDescriptionText(u"FEORDR"_s, field) + rest);
        }
    };
    if (m_writable) {
        const QString search = u" ... "_s + u"[Tab] = Zoeken"_s;
        hint(fe_lines::kStatus, u"  ..  "_s + u"(G)oed, (V)eranderd (B)esproken en goedgekeurd of (A)fgewezen"_s);
        hint(fe_lines::kProduct, search);
        hint(fe_lines::kRegistrationCode, u" ... "_s + u"[Tab] = Selecteren"_s);
        hint(fe_lines::kCharacteristicCount, u"  ..  "_s + u"[F3] of "_s + u"[Tab] = Invoeren / Wijzigen"_s);
        hint(fe_lines::kPackaging, search);
        hint(fe_lines::kPriceCondition, search);
        hint(fe_lines::kExtraRequirements, u" ... "_s + u"[Tab] = Bekijken"_s);
        hint(fe_lines::kDocumentType, search);
        hint(fe_lines::kReferenceCount, u"  ..  "_s + u"[F8] of [Tab] = Bekijken"_s);
        // The numbers and the captions run in step, eleven of each: the ninth number, 40, gets
        // "Selecteer" and the others "Zoeken". Adding or removing a number means doing the same in
        // the caption list.
        AddColumnButtons({7, 12, 17, 24, 27, 30, 37, 39, 40, 69, 75},
                         {u"Zoeken"_s, u"Zoeken"_s, u"Zoeken"_s, u"Zoeken"_s, u"Zoeken"_s, u"Zoeken"_s, u"Zoeken"_s,
                          u"Zoeken"_s, u"Selecteer"_s, u"Zoeken"_s, u"Zoeken"_s},
                         u"ZZZ.ZZZZ.ZP"_s);
        // These three fields are shown but not typed in, even in a writable window. The "-" is
        // added only to a picture that has none yet, so it is never doubled.
        for (int field : {fe_lines::kLineNumber, fe_lines::kVbnCode, fe_lines::kCharacteristicCount}) {
            const int column = fe_lines::ColumnOfField(field);
            const QString picture = GetColumnPicture(column);
            if (!picture.contains(QLatin1Char('-'))) {
                SetColumnPicture(column, picture + QLatin1Char('-'));
            }
            Grid.SetColumnEditable(column, false);
        }
        // Of the three text columns only the cart type takes input; unit and end customer are for
        // reading.
        Grid.SetColumnEditable(fe_lines::kCartTypeTextColumn, true);
        for (int column : {fe_lines::kUnitTextColumn, fe_lines::kEndCustomerColumn}) {
            Grid.SetColumnEditable(column, false);
        }
    } else {
        // Runs over the hidden columns too, as it counts to ColumnCount and not to ShownColumns. A
        // picture starting with "N" becomes "N-", so numeric columns stay distinct from the rest,
        // which get "-".
        for (int column = 0; column < ColumnCount; ++column) {
            SetColumnPicture(column, GetColumnPicture(column).startsWith(QLatin1Char('N')) ? u"N-"_s : u"-"_s);
            Grid.SetColumnEditable(column, false);
        }
    }
    return true;
}

// Adds a panel of two text lines under the grid for the details of the current line. If the
// window, its main panel or the scroller is missing, no panel is made, which is why the other
// methods test m_infoPanel or a label before using them.
void TFEOrdrTbl::BuildInfoPanel()
{
    if (!Venster || MainPanel() == nullptr || Scroller == nullptr) {
        return;
    }
    const int left = HeadingIndent + 6;
    const int lineHeight = GridRowHeight();
    m_infoPanel = new QFrame(MainPanel());
    static_cast<QFrame *>(m_infoPanel)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const int width = std::max(MainPanel()->width() - 2 * left, 40);
    // The height is two grid rows plus 4 pixels: with rows of 20 the panel is 44 high. The width
    // leaves the same margin on both sides, with 40 as the minimum.
    m_infoPanel->setGeometry(left, Scroller->geometry().bottom() + 4, width, 2 * lineHeight + 4);
    m_labelA = new TLftRgtLabel(m_infoPanel);
    m_labelB = new QLabel(m_infoPanel);
    m_labelB->setStyleSheet(ColourSheet(kOrange, false));
    m_labelC = new TLftRgtLabel(m_infoPanel);
    m_infoPanel->show();
    m_labelA->show();
    m_labelB->show();
    m_labelC->show();
    // The window grows by the panel, as far as the work area allows.
    const int missing = m_infoPanel->geometry().bottom() + 4 - MainPanel()->height();
    if (missing > 0) {
        int areaWidth = 0;
        int areaHeight = 0;
        GetWorkAreaSize(Eignr.data(), false, 0, areaWidth, areaHeight);
        const QRect frame = Venster->FrameGeometry();
        // The window can grow up to the work area but is never made smaller here. With a height of
        // 600 and 50 missing, a work area of 620 gives 620, and one of 580 leaves it at 600.
        const int height = std::min(frame.height() + missing, std::max(areaHeight, frame.height()));
        Venster->SetFrameGeometry(frame.x(), frame.y(), frame.width(), height);
    }
    // The labels have no position yet; FormResize lays them out in the new panel.
    FormResize();
}

void TFEOrdrTbl::MoveWindowUp()
{
    if (!Venster || m_infoPanel == nullptr) {
        return;
    }
    int areaWidth = 0;
    int areaHeight = 0;
    GetWorkAreaSize(Eignr.data(), false, 0, areaWidth, areaHeight);
    const QRect frame = Venster->FrameGeometry();
    // Shifts the window up by the panel's height, then further if its bottom would come within 5
    // pixels of the work area's end. With y 300, panel 44, height 600 and area 768: 300 - 44 - 2 =
    // 254, but 254 + 600 is past 763, so top becomes 163.
    int top = frame.y() - m_infoPanel->height() - 2;
    if (top + frame.height() > areaHeight - 5) {
        top = areaHeight - 5 - frame.height();
    }
    // A window taller than the work area would get a negative top; 0 keeps its upper edge in
    // reach.
    Venster->SetFrameGeometry(frame.x(), std::max(top, 0), frame.width(), frame.height());
}

void TFEOrdrTbl::FormResize()
{
    // The base class lays out the grid first. The panel pointer is null until BuildInfoPanel has
    // made the panel, and then there is nothing more to place.
    TAlgTbl::FormResize();
    if (m_infoPanel == nullptr || MainPanel() == nullptr) {
        return;
    }
    const int margin = 4;
    const int left = HeadingIndent + 6;
    const int width = std::max(MainPanel()->width() - 2 * left, 40);
    m_infoPanel->resize(width, m_infoPanel->height());
    const int lineHeight = GridRowHeight() - 1;
    // Label A takes three quarters of the upper line and label B the rest; label C has the lower
    // line. With width 800, A is 592 wide from 4, B starts at 608 and is 192 wide, which ends
    // exactly at 800.
    const int widthA = std::max(width * 3 / 4 - 2 * margin, 10);
    m_labelA->setGeometry(margin, 2, widthA, lineHeight);
    m_labelB->setGeometry(margin + widthA + 3 * margin, 2, std::max(width / 4 - 2 * margin, 10), lineHeight);
    m_labelC->setGeometry(margin, 2 + GridRowHeight(), std::max(width * 2 / 5 - 2 * margin, 10), lineHeight);
}

// Fills the two heading lines with the order's own texts and puts the colour legend on the lower
// one. ShowLineInfo later rewrites the left text of the upper line for the current row.
void TFEOrdrTbl::ShowHeaderLabels()
{
    TLftRgtLabel *upper = HeadingLabels[0];
    TLftRgtLabel *lower = HeadingLabels[1];
    if (upper == nullptr || lower == nullptr) {
        return;
    }
    // Header value 32 holding "J" gives the upper label the colour of a test order.
    if (KeyValues().Get(32).trimmed() == QLatin1String("J")) {
        upper->setStyleSheet(ColourSheet(kLinesWindowTestOrder, true));
        upper->setAutoFillBackground(true);
    }
    upper->SetLeftText(m_model->TestOrderText());
    upper->SetRightText(m_model->DateText());
    lower->SetRightText(m_model->ReactionTimeText());
    // The legend is made once; a later call would only renew the texts.
    if (m_legend == nullptr) {
        // The legend starts at the lower label's left, on its line.
        m_legend = new QWidget(lower->parentWidget());
        int x = 0;
        const int height = lower->height();
        bool first = true;
        for (const auto &[colour, text] :
             {std::pair<TColor, QString>{kOrange, u"= Prijs anders dan afgesproken"_s},
              std::pair<TColor, QString>{kBrown, u"= Regel incompleet"_s}}) {
            if (!first) {
                x += 10;
            }
            first = false;
            auto *square = new QWidget(m_legend);
            square->setObjectName(u"legendSquare"_s);
            square->setGeometry(x, std::max((height - 14) / 2, 0), 14, 14);
            square->setStyleSheet(ColourSheet(colour, true));
            square->setAutoFillBackground(true);
            // x runs along the legend: 14 for the square and 4 for the gap put the first text at
            // 18, and the next square follows 10 pixels after that text ends. The final x is the
            // legend's width.
            x += 14 + 4;
            auto *label = new QLabel(text, m_legend);
            label->adjustSize();
            label->move(x, std::max((height - label->height()) / 2, 0));
            x += label->width();
        }
        m_legend->setGeometry(lower->x(), lower->y(), x, height);
        m_legend->show();
        m_legend->raise();
    }
    upper->show();
    lower->show();
}

// Empties the grid and its buffers, has the model read the lines and puts each one in the buffer
// below the visible part. Nothing is on screen yet: Build calls FillVisibleRows afterwards.
bool TFEOrdrTbl::LoadRows()
{
    ClearBuffers();
    ClearVisibleRows();
    if (!m_model->LoadLines()) {
        return false;
    }
    const int scratch = ScratchRow();
    // The lines are pushed from last to first, so the first line of the order is the last one
    // pushed. Each is put together in the scratch row, which is reused and emptied at the end.
    for (int row = m_model->Count() - 1; row >= 0; --row) {
        FillGridRow(scratch, row);
        BufferFiles->Push(TTblTmpFiles::kLowerFile, *GridRow(scratch));
    }
    GridRow(scratch)->Clear();
    Modified = false;
    return true;
}

// ---- rows between grid and model ----

int TFEOrdrTbl::ModelRowOf(int gridRow)
{
    bool ok = false;
    // The token is the model row plus 1, so "3" means model row 2. An empty cell, text that is no
    // number, or a number outside 1 to Count gives -1, the sign for a grid row without a line.
    const int token = GetCell(kTokenColumn, gridRow).trimmed().toInt(&ok);
    return ok && token >= 1 && token <= m_model->Count() ? token - 1 : -1;
}

// Looks up the model row and, if asked, makes one for a grid row that has none and writes its
// token in the grid. In a window that is only shown nothing is made, so callers must still expect
// -1.
int TFEOrdrTbl::EnsureModelRow(int gridRow, bool make)
{
    int row = ModelRowOf(gridRow);
    if (row < 0 && make && m_writable) {
        row = m_model->AppendRow();
        SetCell(kTokenColumn, gridRow, QString::number(row + 1));
    }
    return row;
}

void TFEOrdrTbl::ReadIntoModel(int gridRow, int modelRow)
{
    if (modelRow < 0 || modelRow >= m_model->Count()) {
        return;
    }
    TFeLine &line = m_model->Row(modelRow);
    // Only the visible columns are read back. The hidden ones hold remembered values and the
    // token, which must not overwrite the line's data. A cell whose text is unchanged is not set
    // again.
    for (int column = 0; column < ShownColumns; ++column) {
        const QString text = GetCell(column, gridRow);
        if (line.Cell(column) != text) {
            line.SetCell(column, text);
        }
    }
}

void TFEOrdrTbl::FillGridRow(int gridRow, int modelRow)
{
    const TFeLine &line = m_model->Row(modelRow);
    // Fills all columns, the hidden ones included, and then the token, so that ModelRowOf finds
    // the line again after the row has scrolled out of view and back.
    for (int column = 0; column < fe_lines::kColumnCount; ++column) {
        const int remembered = RememberedFieldOfColumn(column);
        SetCell(column, gridRow, remembered != 0 ? line.Remembered(remembered) : line.Cell(column));
    }
    SetCell(kTokenColumn, gridRow, QString::number(modelRow + 1));
    // Colours are applied only to rows on screen; a scratch row used for buffering needs none.
    if (gridRow >= 1 && gridRow <= VisibleRows) {
        if (TTblRegel *row = GridRow(gridRow)) {
            RowColours(*row);
            row->ApplyColours();
        }
    }
}

// Brings what stands in the whole list, on screen or buffered, into the model before a save. Rows
// in the buffers pass through the scratch row one at a time.
void TFEOrdrTbl::SyncAllIntoModel()
{
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        // n counts through the whole list. With 5 rows above the screen and 10 visible, n = 8 is
        // grid row 3, while n = 3 gives -2 and is read from the buffer.
        const int visible = n - UpperCount();
        const bool onScreen = visible >= 1 && visible <= VisibleRows;
        const int gridRow = onScreen ? visible : scratch;
        if (!onScreen) {
            ReadRow(n, scratch);
        }
        // A model row is made only when some visible cell holds text, so the blank rows of the
        // grid do not become order lines.
        bool filled = false;
        for (int column = 0; column < ShownColumns && !filled; ++column) {
            filled = !GetCell(column, gridRow).trimmed().isEmpty();
        }
        const int row = EnsureModelRow(gridRow, filled);
        if (row >= 0) {
            ReadIntoModel(gridRow, row);
            // The buffered row is written back because EnsureModelRow may just have given it a
            // token. Without that, the next pass would find no token and make a second line for
            // it.
            if (!onScreen) {
                WriteRow(n, scratch);
            }
        }
    }
    GridRow(scratch)->Clear();
}

// The opposite of SyncAllIntoModel: every list row with a token is filled from the model again.
// Text typed but not yet read into the model would be lost, so callers sync first where that
// matters. Rows without a token are left as they are.
void TFEOrdrTbl::RefreshAllFromModel()
{
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        const int visible = n - UpperCount();
        const bool onScreen = visible >= 1 && visible <= VisibleRows;
        const int gridRow = onScreen ? visible : scratch;
        if (!onScreen) {
            ReadRow(n, scratch);
        }
        const int row = ModelRowOf(gridRow);
        if (row < 0) {
            continue;
        }
        FillGridRow(gridRow, row);
        if (!onScreen) {
            WriteRow(n, scratch);
        }
    }
    GridRow(scratch)->Clear();
}

// ---- colours and labels ----

void TFEOrdrTbl::RowColours(TTblRegel &row)
{
    // The base class sets its colours first and this method then overrides them. The row's first
    // cell tells which grid row it is; anything outside the visible rows keeps the base colours.
    TAlgTbl::RowColours(row);
    const TTblCell *first = row.Cells(0);
    const int r = first != nullptr ? first->Row : 0;
    if (r < 1 || r > VisibleRows) {
        return;
    }
    const TTblCell *markerCell = row.Cells(fe_lines::kMarkerColumn);
    const QString marker = markerCell != nullptr ? markerCell->GetText().trimmed() : QString();
    // The marker is read from the grid cell and not from the model, so a changed marker shows only
    // after FillGridRow. Other price and incomplete loading colour the text; an invalid code
    // leaves the text black and makes the row itself red.
    row.TextColour = marker == fe_lines::kMarkerOtherPrice ? kOrange : marker == fe_lines::kMarkerIncompleteLoading ? kBrown : TColor(0);
    if (marker == fe_lines::kMarkerInvalidCode) {
        row.CellColour = kRed;
        row.LineColour = kRed;
        row.EditableColour = kRed;
    }
}

// Puts the current line's details around the column's general hint, often the value as the buyer
// sent it, so the user can compare it with the changed one. The column must be a valid index in
// kColumnFields; EnterCell checks that before calling.
QString TFEOrdrTbl::ColumnHintFor(int column, const TFeLine &line)
{
    const QString hint = m_plainHints.value(column);
    TDbList &tables = BrowseTables();
    TDbfTb *choices = tables.GetTable(TableIdKEUZE);
    // For a received price of 1.25 the text starts "(Origineel: 1.25 ) ... " and the column's own
    // hint follows.
    auto original = [&](int field) { return u"(Origineel: "_s + line.Get(field) + u" ) ... "_s + hint; };
    if (column == fe_lines::kUnitTextColumn) {
        return u"Besteleenheid: "_s + GetChoiceText(choices, u"MEASURE "_s, line.Get(fe_lines::kOrderUnit)).trimmed();
    }
    if (column == fe_lines::kCartTypeTextColumn) {
        return u"(Origineel: "_s + GetChoiceField4(choices, u"KARTYPE "_s, line.Get(fe_lines::kReceivedCartType)).trimmed() +
               u" ) ... "_s + hint;
    }
    switch (fe_lines::kColumnFields[std::size_t(column)]) {
    case fe_lines::kVbnCode: return original(fe_lines::kReceivedVbn);
    case fe_lines::kProduct: {
        QString searchCode;
        if (TDbfTb *products = tables.GetTable(TableIdPROD); products != nullptr && !line.Trimmed(fe_lines::kProduct).isEmpty()) {
            searchCode = GetProductField(products, line.Get(fe_lines::kProduct), 31);
        }
        return u"("_s + searchCode + u")  "_s + hint;
    }
    case fe_lines::kQuantity:
        return hint + u" ("_s + GetChoiceText(choices, u"MEASURE "_s, line.Get(fe_lines::kOrderUnit)).trimmed() + u")"_s;
    case fe_lines::kPrice: return original(fe_lines::kReceivedPrice);
    case fe_lines::kPackaging: return original(fe_lines::kReceivedPackaging);
    case fe_lines::kPiecesPerPackage: return original(fe_lines::kReceivedPiecesPerPackage);
    case fe_lines::kPackages: return original(fe_lines::kReceivedPackages);
    // These two numbers are field numbers, like the other cases, and the same field also supplies
    // the code that is looked up.
    case 64:
    case 65:
        return hint + u" ("_s +
               GetChoiceText(choices, u"GENFUST "_s, line.Get(fe_lines::kColumnFields[std::size_t(column)])).trimmed() + u")"_s;
    default: return hint;
    }
}

// Shows the details of one model line in the panel and the upper heading. A negative row, meaning
// a blank grid row, clears the labels but keeps the test order text in the heading.
void TFEOrdrTbl::ShowLineInfo(int modelRow)
{
    if (m_labelA == nullptr) {
        return;
    }
    if (modelRow < 0) {
        m_labelA->SetLeftText(QString());
        m_labelB->clear();
        m_labelC->SetLeftText(QString());
        m_labelC->SetRightText(QString());
        if (HeadingLabels[0] != nullptr) {
            HeadingLabels[0]->SetLeftText(m_model->TestOrderText());
        }
        return;
    }
    TFeLine &line = m_model->Row(modelRow);
    // The code check's finding first; the buyer's remark stays his own.
    const QString remark = TrimRightSpaces(line.Get(fe_lines::kRemark));
    // Three cases: without a finding the remark alone, without a remark the finding alone, and
    // with both the finding, three spaces and the remark.
    m_labelA->SetLeftText(line.checkText.isEmpty() ? remark
                                                   : remark.trimmed().isEmpty() ? line.checkText
                                                                                : line.checkText + u"   "_s + remark);
    m_labelB->setText(m_model->OfferReferenceText(line));
    m_labelC->SetLeftText(m_model->ProductText(line));
    m_labelC->SetRightText(m_model->CharacteristicSummary(line));
    if (HeadingLabels[0] != nullptr) {
        // A test order keeps saying so in front of the line's delivery.
        HeadingLabels[0]->SetLeftText(m_model->TestOrderText() + m_model->DeliveryAndContactText(line));
    }
}

// Renews the hint and the line details whenever the cursor enters a cell, before the base class
// opens it. On a row without a line the old hint stays and the details are cleared.
void TFEOrdrTbl::EnterCell()
{
    if (m_model && CurrentRow >= 1 && CurrentRow <= VisibleRows) {
        const int row = ModelRowOf(CurrentRow);
        if (row >= 0 && CurrentColumn >= 0 && CurrentColumn < ShownColumns && CurrentColumn < m_columnHints.size()) {
            const QString hint = ColumnHintFor(CurrentColumn, m_model->Row(row));
            m_columnHints[CurrentColumn] = hint;
            if (TTblLabel *heading = Label(CurrentColumn, 0)) {
                heading->setToolTip(hint);
            }
        }
        ShowLineInfo(row);
    }
    TAlgTbl::EnterCell();
}

// ---- cells ----

bool TFEOrdrTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    // The base class goes first, but its answer is not used: the result comes from the model.
    // Outside the visible cells, or in a window that is only shown, leaving is always allowed.
    TAlgTbl::CellExit(column, row, mode, nextColumn, nextRow);
    if (!m_model || !m_writable || column < 0 || column >= ShownColumns || row < 1 || row > VisibleRows) {
        return true;
    }
    // Leaving an empty cell in a blank row makes no line, so the user can walk through the blank
    // rows without adding any.
    const bool typed = !GetCell(column, row).trimmed().isEmpty();
    const int modelRow = EnsureModelRow(row, typed);
    if (modelRow < 0) {
        return true;
    }
    // A full copy is taken, as the text typed and the model's rules may both change several
    // fields. Comparing all fields afterwards decides whether the window counts as modified.
    const TFeLine before = m_model->Row(modelRow);
    ReadIntoModel(row, modelRow);
    const TFeCellExit exit = m_model->CellExit(column, modelRow, mode == 1);
    if (m_model->Row(modelRow).f != before.f || m_model->IsChanged()) {
        Modified = true;
    }
    // The model may have changed other cells of the line or its marker, so the whole row is
    // written back, and CellText then takes over the cell's new content.
    FillGridRow(row, modelRow);
    CellText = GetCell(column, row);
    // Columns are numbered alike in grid and model, rows are not. If grid row 4 shows model row 11
    // and the model answers 12, the step is 1 and the grid goes to row 5.
    nextColumn = exit.nextColumn;
    // The model counts its rows; the grid moves by the same step.
    nextRow = row + (exit.nextRow - modelRow);
    return exit.accepted;
}

QPoint TFEOrdrTbl::CellScreenPoint() const
{
    // Gives the lower left corner of the current cell, so that a search opens just below it.
    // Without a label for the cell the point is (0, 0).
    TTblLabel *label = Label(CurrentColumn, CurrentRow);
    return label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
}

// Asks the model what belongs to the cell: a side window, a record search or nothing. A row
// without a line has nothing to search for and gives false.
bool TFEOrdrTbl::CellSearch(int column, int row, int mode)
{
    if (!m_model || column < 0 || column >= ShownColumns || row < 1 || row > VisibleRows) {
        return false;
    }
    const int modelRow = ModelRowOf(row);
    if (modelRow < 0) {
        return false;
    }
    // Text still only in the grid is read in first, because the model derives the search and its
    // start text from the line.
    ReadIntoModel(row, modelRow);
    const TFeLineSearch search = m_model->CellSearch(column, modelRow);
    using Kind = TFeLineSearch::Kind;
    switch (search.kind) {
    case Kind::Characteristics: OpenCharacteristics(); return true;
    case Kind::Contacts: OpenContacts(); return true;
    case Kind::Requirements: OpenRequirements(); return true;
    case Kind::None: return false;
    case Kind::Filtered:
    case Kind::Record: break;
    }
    // Side windows may be opened from a window that is only shown, but a search would end in a
    // changed cell, so it stops here.
    if (!m_writable) {
        return false;
    }
    // Mode 1 starts the search blank: the cell is emptied and no start text is passed. In other
    // modes the search begins at the text the model gives.
    if (mode == 1) {
        SetCell(column, row, QString());
    }
    TBrowseSearchArguments arguments;
    arguments.indexNr = search.indexNumber;
    const QString start = mode == 1 ? QString() : search.startText;
    if (search.kind == Kind::Filtered) {
        return OpenFilteredRecordSearch(search.tableId, CellScreenPoint(), arguments, start, column,
                                        search.filterValue, search.filterField);
    }
    // The column goes along as the last argument and comes back as the tag in ReceiveChoice, which
    // uses it to know which cell was searched.
    return OpenRecordSearch(search.tableId, CellScreenPoint(), arguments, start, column);
}

void TFEOrdrTbl::ReceiveChoice(QObject *, TDbfTb *table, int tag, const QString &, const QString &)
{
    if (!m_model || table == nullptr || tag < 0 || tag >= ShownColumns) {
        EnterCell();
        return;
    }
    // A choice counts as input, so a blank row gets its line here. In a window that is only shown
    // the result is -1 and the choice is dropped.
    const int modelRow = EnsureModelRow(CurrentRow, true);
    if (modelRow < 0) {
        EnterCell();
        return;
    }
    // What is typed in the other cells goes into the model first; otherwise FillGridRow below
    // would overwrite it with the older values.
    ReadIntoModel(CurrentRow, modelRow);
    m_model->ReceiveChoice(tag, modelRow, *table);
    Modified = true;
    FillGridRow(CurrentRow, modelRow);
    int nextColumn = tag;
    int nextRow = CurrentRow;
    // The chosen value goes through the same exit rules as a typed one. If they refuse it, the
    // cursor stays where it was; otherwise the next cell is kept within the visible grid.
    if (CellExit(tag, CurrentRow, 2, nextColumn, nextRow)) {
        CurrentColumn = std::clamp(nextColumn, 0, std::max(ShownColumns - 1, 0));
        CurrentRow = std::clamp(nextRow, 1, VisibleRows);
    }
    EnterCell();
}

bool TFEOrdrTbl::EditorKeyDown(QKeyEvent *event)
{
    // F3 and F8 work only without Shift, Ctrl or Alt. Returning true marks the key as handled;
    // other keys go to the base class.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F3) {
        OpenCharacteristics();
        return true;
    }
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F8) {
        OpenContacts();
        return true;
    }
    return TAlgTbl::EditorKeyDown(event);
}

// ---- the side windows ----

QStringList TFEOrdrTbl::LineList(int modelRow)
{
    // Position n in the list is field n. A line that has no order key yet gets the model's key, so
    // a side window can still tell which order it belongs to.
    QStringList list;
    const TFeLine &line = m_model->Row(modelRow);
    for (int field = 0; field < fe_lines::kFieldSlots; ++field) {
        list << (field == fe_lines::kOrderKey && line.Trimmed(fe_lines::kOrderKey).isEmpty() ? m_model->OrderKey() : line.Get(field));
    }
    return list;
}

// Makes sure the current line has been read into the model and has a line number, saving after a
// question if needed. On false the side window must not be opened; on true modelRow is the line to
// use.
bool TFEOrdrTbl::LineReadyForSideWindow(int &modelRow)
{
    LeaveCell();
    modelRow = ModelRowOf(CurrentRow);
    if (modelRow < 0) {
        EnterCell();
        return false;
    }
    // Reads the row again, so that the check on the line number and the list handed to the side
    // window use what is on screen.
    ReadIntoModel(CurrentRow, modelRow);
    if (!m_model->Row(modelRow).Trimmed(fe_lines::kLineNumber).isEmpty()) {
        return true;
    }
    // The side windows hang on the line number, which the save gives.
    if (!m_writable || AskYesNo(Venster.data(), 2, QString(), u"Bent U Akkoord met de "_s + SaveQuestion + u" ?"_s,
                                0) != kChoiceFirst) {
        EnterCell();
        return false;
    }
    bool saved = false;
    // An exception during the save is shown and then treated like a refused save: the cursor goes
    // back to the cell and no side window opens.
    try {
        saved = SaveAll();
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, QStringList{QString::fromUtf8(error.what())},
                         0);
    }
    if (!saved) {
        EnterCell();
        return false;
    }
    // The save refills the grid, so the row is looked up afresh, and the number is tested again in
    // case the line did not get one.
    modelRow = ModelRowOf(CurrentRow);
    return modelRow >= 0 && !m_model->Row(modelRow).Trimmed(fe_lines::kLineNumber).isEmpty();
}

// The side windows share the one pointer RglTbl. If it still holds a window of ours, that window
// is told about the new line and true tells the caller not to open another. Otherwise the pointer
// is cleared.
bool TFEOrdrTbl::HandToOpenSideWindow(const QStringList &line)
{
    if (!IsOwnHelper(RglTbl)) {
        RglTbl = nullptr;
        return false;
    }
    // The characteristics window accepts the line as a list. Any other grid only gets the notice,
    // with 2 as the kind and no record.
    if (auto *characteristics = dynamic_cast<TFEOrdsTbl *>(RglTbl->Werker)) {
        characteristics->HeaderChangedList(2, line);
    } else if (auto *grid = dynamic_cast<TAlgTbl *>(RglTbl->Werker)) {
        grid->HeaderChanged(2, nullptr);
    }
    return true;
}

void TFEOrdrTbl::OpenCharacteristics()
{
    int modelRow = -1;
    if (!LineReadyForSideWindow(modelRow)) {
        return;
    }
    const QStringList line = LineList(modelRow);
    if (HandToOpenSideWindow(line)) {
        return;
    }
    const QPoint point = OwnerClientPoint(CellScreenPoint());
    // The callback can come after this grid is gone; the guarded pointer is then null and the call
    // does nothing.
    QPointer<TFEOrdrTbl> self(this);
    RglTbl = OpenFeLineCharacteristics(Eignr.data(), Venster.data(), line, point.x(), point.y(),
                                       [self](QWidget *, const TStrList &values, int mode) {
                                           if (self) {
                                               self->CharacteristicsChanged(values, mode);
                                           }
                                       });
    if (!RglTbl) {
        EnterCell();
    }
}

void TFEOrdrTbl::OpenContacts()
{
    int modelRow = -1;
    if (!LineReadyForSideWindow(modelRow)) {
        return;
    }
    // Contacts are opened only for a line with a VBN code; without one the cursor simply returns
    // to the cell.
    if (m_model->Row(modelRow).Trimmed(fe_lines::kVbnCode).isEmpty()) {
        EnterCell();
        return;
    }
    const QStringList line = LineList(modelRow);
    if (HandToOpenSideWindow(line)) {
        return;
    }
    QStringList header;
    for (int i = 0; i < KeyValues().Count(); ++i) {
        header << KeyValues().Get(i);
    }
    const QPoint point = OwnerClientPoint(CellScreenPoint());
    // A failure while opening is logged and then handled as if no window had come.
    try {
        RglTbl = OpenFeLineContacts(Eignr.data(), Venster.data(), header, line, point.x(), point.y());
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(QString::fromUtf8(error.what()), QStringList(), true, 5);
        }
        RglTbl = nullptr;
    }
    if (!RglTbl) {
        EnterCell();
    }
}

void TFEOrdrTbl::OpenRequirements()
{
    int modelRow = -1;
    // Unlike the other two, this window does not ask for a line number, so requirements can be
    // viewed on a line that was never saved. Only a blank row is turned away.
    LeaveCell();
    modelRow = ModelRowOf(CurrentRow);
    if (modelRow < 0) {
        EnterCell();
        return;
    }
    ReadIntoModel(CurrentRow, modelRow);
    const QStringList line = LineList(modelRow);
    if (HandToOpenSideWindow(line)) {
        return;
    }
    QStringList header;
    for (int i = 0; i < KeyValues().Count(); ++i) {
        header << KeyValues().Get(i);
    }
    const QPoint point = OwnerClientPoint(CellScreenPoint());
    RglTbl = OpenFeLineRequirements(Eignr.data(), Venster.data(), header, line, point.x(), point.y());
    if (!RglTbl) {
        EnterCell();
    }
}

// Called back by the characteristics window. The line is found by its number and not by the
// cursor, which may have moved to another row meanwhile. Mode 2 sets the count field to "F";
// otherwise the count from the side window is taken.
void TFEOrdrTbl::CharacteristicsChanged(const TStrList &line, int mode)
{
    const QString number = line.Get(fe_lines::kLineNumber).trimmed();
    for (int row = 0; row < m_model->Count(); ++row) {
        TFeLine &candidate = m_model->Row(row);
        if (candidate.Trimmed(fe_lines::kLineNumber) != number) {
            continue;
        }
        candidate.Set(fe_lines::kCharacteristicCount, mode == 2 ? u"F"_s : line.Get(fe_lines::kCharacteristicCount));
        // The summary kept with the line describes the old characteristics, so it is emptied
        // together with the change. The label is blanked below for the same reason, until
        // ShowLineInfo fills it again.
        candidate.summary.clear();
        break;
    }
    RefreshAllFromModel();
    if (m_labelC != nullptr) {
        m_labelC->SetRightText(QString());
    }
    Modified = true;
}

// ---- saving, deleting, closing ----

bool TFEOrdrTbl::SaveAll()
{
    // A window that is only shown has nothing to save and reports success, so a caller that saves
    // before going on is not held up.
    if (!m_model || !m_writable) {
        Modified = false;
        return true;
    }
    // The sync must come before the save, or text still in the grid would be missed. The refresh
    // comes after it, also when the save failed, so the rows show the model's state, including new
    // line numbers.
    SyncAllIntoModel();
    const bool saved = m_model->SaveAll();
    RefreshAllFromModel();
    // The header window gets the order's flags as the save left them.
    for (int field : {11, 12}) {
        m_ownKeyValues.Put(field, m_model->Header().Get(field));
    }
    // After a failed save Modified stays as it was, so the changes still count as unsaved.
    if (saved) {
        Modified = false;
    }
    return saved;
}

void TFEOrdrTbl::DeleteAll()
{
    if (m_model) {
        m_model->DeleteAll();
    }
}

void TFEOrdrTbl::Delete()
{
    // The cell is left first, so that the base class does not delete with an edit still open.
    LeaveCell();
    TAlgTbl::Delete();
}

// Called when the header window shows or changes an order. If it is still the same order the key
// values are renewed and the window stays; another order, kind 2 or no record at all cancels this
// window.
void TFEOrdrTbl::HeaderChanged(quint16 kindWord, TDbfTb *record)
{
    if (Venster) {
        BringChildWindowToFront(Venster.data());
    }
    // The empty first item makes the position equal to the field number, as in the key values it
    // is compared with. Fields 1 to 3 together identify the order.
    QStringList values{QString()};
    if (record != nullptr) {
        for (int n = 1; n <= record->FieldCount(); ++n) {
            values << record->GetFieldPadded(n);
        }
    }
    const TStrList &mine = KeyValues();
    const bool same = record != nullptr && kindWord != 2 && kindWord == KindWord() &&
                      values.value(1) == mine.Get(1) && values.value(2) == mine.Get(2) &&
                      values.value(3) == mine.Get(3);
    if (same) {
        // Only positions 0 to 20 are taken over; later key values stay as they were at opening.
        for (int i = 0; i <= 20 && i < values.size(); ++i) {
            m_ownKeyValues.Put(i, values.at(i));
        }
        return;
    }
    Cancel();
}

bool TFEOrdrTbl::FormCloseQuery()
{
    // The side window is asked first: if it may not close, for instance because its user wants to
    // go on, this grid stays open too. Only then does the base class ask its own question.
    if (IsOwnHelper(RglTbl)) {
        if (auto *side = dynamic_cast<TAlgTbl *>(RglTbl->Werker)) {
            try {
                if (!side->MayClose()) {
                    return false;
                }
            } catch (const std::exception &) {
                // A side window that cannot answer does not keep this one open.
            }
        }
    }
    return TAlgTbl::FormCloseQuery();
}

void TFEOrdrTbl::FormClose(TCloseAction &action)
{
    if (IsOwnHelper(RglTbl)) {
        if (auto *side = dynamic_cast<TAlgTbl *>(RglTbl->Werker)) {
            try {
                // Whether the side window may close was settled in FormCloseQuery, so its modified
                // mark is taken off before it is closed. An exception here is passed over, so that
                // this grid still finishes closing.
                side->Modified = false;
                side->CloseHelper();
                RglTbl->close();
            } catch (const std::exception &) {
            }
        }
    }
    RglTbl = nullptr;
    // What the products of lines never saved added goes with them.
    if (m_model) {
        m_model->DiscardUnsavedLines();
    }
    TAlgTbl::FormClose(action);
}
