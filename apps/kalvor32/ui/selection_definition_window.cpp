/*
 * Edits, deletes or runs a selection definition in one worker, with the kind word choosing which:
 * 1 to 3 edit the header, 4 takes label dimensions, 5 runs. Build opens the table, picks the rows
 * for that kind and may load a record; from then on FieldExit checks the field being left and
 * answers where the cursor goes. Layout text, definition lines, label sizes and run questions each
 * have a window of their own. Layout text and label values are pulled back from their windows
 * before a save, cancel or close, so the modified flag covers them too. WriteRecord stores the
 * header fields first and the layout memo after that.
 */
#include "apps/kalvor32/ui/selection_definition_window.h"

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/ui/selection_layout_editor.h"
#include "apps/kalvor32/ui/selection_questions_window.h"
#include "apps/kalvor32/ui/selection_start_window.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "core/ui/window_helpers.h"
#include "printing/engine/layout_text.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_callback.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Fields 18 to 22: the rows of the "Wijzigen" buttons, never stored.
constexpr int kCriteriaRow = 18;
constexpr int kLinesRow = 19;
constexpr int kSortRow = 20;
constexpr int kLayoutRow = 21;
constexpr int kLabelRow = 22;

// These are field numbers, not positions: code that moves the cursor converts with PositionOf and
// FieldAt.
const std::vector<int> kEditRows { kSelCode, kSelName, kSelOutputType, kLabelRow, kSelPrinter, kSelTable, kLinesRow,
    kCriteriaRow, kSortRow, kSelCpi, kSelLpi, kLayoutRow };
// TSldfSubMut walks the same fields as the range kSelLabelHeight to kSelRows, so a field added
// here must also lie within that range to be copied back.
const std::vector<int> kLabelRows { kSelLabelHeight, kSelLabelWidth, kSelLeftOffset, kSelAcross, kSelRows };

// Two decimals, filled with spaces on the left: 25.4 at width 7 becomes "  25.40". A number longer
// than the width is kept whole, not cut.
QString Decimals(double value, int width)
{
    return QString::number(value, 'f', 2).rightJustified(width, QLatin1Char(' '));
}

// Rounds to the nearest whole number, halves away from zero: 2.5 at width 3 becomes "  3".
QString Whole(double value, int width)
{
    return QString::number(qRound64(value)).rightJustified(width, QLatin1Char(' '));
}

// Measures what the dictionary makes of an empty name, so the column cuts in this file follow its
// padding without a number of their own.
int NameWidth() { return int(PaddedDictionaryName(QString()).size()); }

// The memo as the tables keep it: CR LF after every line.
QString MemoText(const QStringList &lines)
{
    // The lines "a" and "b" give "a", CR LF, "b", CR LF. An empty list gives an empty memo rather
    // than a lone CR LF.
    return lines.isEmpty() ? QString() : lines.join(u"\r\n"_s) + u"\r\n"_s;
}

// A closing window can still exist for a while, so a QPointer that is not yet null is not enough:
// such a window must not be brought forward or read again.
bool IsLive(const QPointer<TAlgChldVen> &window) { return window && !window->IsClosing(); }

} // namespace

// ---- building ----

TSelDefMut::TSelDefMut(TAlgChldVen *owner)
    : TAlgMut(owner)
    , TitleWord(u"Selectie"_s)
{
}

// Delegates to the short constructor, which builds nothing; TSldfSubMut uses that one too and then
// calls Build itself with kind 4. When Build fails the window is closed from here.
TSelDefMut::TSelDefMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
    const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TSelDefMut(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen)))
        Venster->close();
}

// Answers false when the table cannot be opened, the base cannot initialise or the fields cannot
// be laid out; both constructors then close the window. With openMode 0 it starts without a record
// and offers a search on the code; otherwise it sets a caption and, for the edit kinds, loads the
// record of keyValues.
bool TSelDefMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
    const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    // A negative table id stands for the definition table itself; 0 is taken as a real id.
    const int id = tableId >= 0 ? tableId : TableIdSELDEF;
    const bool edit = kindWord >= 1 && kindWord <= 3;
    if (!OpenTables({ TTableSpec(id) }) || Tables().GetTable(id) == nullptr)
        return false;
    SetMainFields(kindWord == 5 ? std::vector<int> { kSelCode } : kindWord == 4 ? kLabelRows : kEditRows);
    if (!Initialise(maker, id, openMode, caption, kindWord, std::move(onChosen), edit))
        return false;
    if (kindWord == 4) {
        // The label window has no key of its own to show at the top.
        Model().SetHeaderPositions(0);
    } else {
        record_edit::TMutRow &row = Model().Row(kSelCode);
        row.editable = true;
        SetDescriptionWidth(kSelCode, 40);
    }
    if (edit) {
        SetDescriptionWidth(kSelTable, 40);
        SetDescriptionWidth(kSelPrinter, 30);
    }
    if (!LayoutFields(top, left))
        return false;
    SetKindWord(kindWord);
    if (kindWord == 4 || kindWord == 5) {
        // These store nothing: Ok takes the values or runs.
        m_rightsLetter = u"W"_s;
        if (SaveButton() != nullptr) {
            SaveButton()->setText(u"Ok"_s);
            SaveButton()->setVisible(true);
        }
        if (DeleteButton() != nullptr)
            DeleteButton()->setVisible(false);
        SetMayDelete(false);
    }
    if (kindWord != 4 && openMode == 0)
        AddSearchButtons({ kSelCode });
    if (edit) {
        AddSearchButtons({ kSelTable, kSelPrinter });
        // One caption for each button row in the list below; a row added there needs a caption
        // here as well.
        const QStringList captions(5, u"Wijzigen"_s);
        AddItemButtons({ kCriteriaRow, kLinesRow, kSortRow, kLayoutRow, kLabelRow }, captions);
        for (int field = kCriteriaRow; field <= kLabelRow; ++field)
            SetFieldHint(field, u"[Tab] = Invoeren / Wijzigen"_s);
        SetFieldHint(kSelOutputType, u"L = Lijst   ..   E = Etiket"_s);
        // The list backs both the table search and CheckScannedTable. When it cannot be made it is
        // left empty, and then no table name passes the check.
        TDbfsMkr tables(TMakerProgram::Tool, this);
        if (!tables.ListDefinedTablesIn(DataDirectory, TableList))
            TableList.clear();
    }
    if (openMode != 0) {
        Venster->setWindowTitle(kindWord == 2 ? u"Verwijderen Selectie"_s
                : kindWord == 4               ? u"Etiket Afmetingen"_s
                : kindWord == 5               ? u"Uitvoeren Selectie"_s
                                              : u"Muteren Selectie"_s);
        // Copies no more values than the key array holds and than were given; the remaining key
        // parts stay empty. If no record is found the fields are left as they are.
        if (edit && !keyValues.isEmpty()) {
            TSltlArr key;
            for (int i = 0; i < std::min<int>(int(key.size()), int(keyValues.size())); ++i)
                key[std::size_t(i)] = keyValues.at(i);
            if (LocateRecord(key))
                LoadRecord(*Table());
        }
    }
    // What building and loading filled in is not a change by the user, so the flag is cleared
    // last, before the first field is entered.
    Model().SetModified(false);
    EnterField(Model().FieldAt(1));
    return true;
}

TSelDefMut::~TSelDefMut()
{
    // The questions window writes its answers into this window's list, the
    // label window into its field list.
    for (QPointer<TAlgChldVen> *window : { &m_questionsWindow, &m_labelWindow })
        if (*window)
            (*window)->close();
}

// ---- leaving a field ----

bool TSelDefMut::CheckRunCode()
{
    // The old name is wiped first, so a refused code does not keep the description of the previous
    // one. FindSelectionHeader leaves the table on the header it found, which is why the name can
    // be read from it directly.
    SetFieldDescription(kSelCode, QString());
    const QString code = GetFieldText(kSelCode).trimmed();
    TDbfTb *seldef = Table();
    if (code.isEmpty() || seldef == nullptr || !FindSelectionHeader(*seldef, code))
        return false;
    SetFieldDescription(kSelCode, TrimRightSpaces(seldef->GetFieldText(kSelName)));
    return true;
}

// Unlike CheckRunCode this accepts an unknown code, which starts a new selection; an empty code or
// a missing table is refused.
bool TSelDefMut::CheckCode()
{
    SetFieldDescription(kSelCode, QString());
    const QString code = GetFieldText(kSelCode).trimmed();
    TDbfTb *seldef = Table();
    if (code.isEmpty() || seldef == nullptr)
        return false;
    // A header is the record with an empty line key, so that field is emptied before the key is
    // built.
    SetFieldText(kSelLineKey, QString());
    TSltlArr key;
    BuildKey(key);
    if (FindSelectionHeader(*seldef, code)) {
        // Loads only when the found key differs from the one on screen. Leaving the code field of
        // the definition already shown would otherwise overwrite changes not yet saved.
        if (!CompareKeyValues(key, Model().CurrentKey(), Model().KeyFields()))
            LoadRecord(*seldef);
    } else {
        // The current key is forgotten, so the code no longer counts as the loaded record. The
        // other fields are not cleared here and keep their contents for the new selection.
        SetFieldDescription(kSelCode, u"(nieuwe selectie)"_s);
        Model().ClearCurrentKey();
        ShowButtonMarks();
    }
    return true;
}

// Each TableList row holds the padded name, three more characters and then a description of up to
// 40. With a name width of 8, for example, the description would start at index 11. The typed name
// is padded to the same width, so a part of a name does not match.
bool TSelDefMut::CheckScannedTable()
{
    SetFieldDescription(kSelTable, QString());
    const int width = NameWidth();
    const QString name = PadRight(GetFieldText(kSelTable).trimmed(), std::uint16_t(width), QLatin1Char(' '));
    if (name.trimmed().isEmpty())
        return false;
    // Searches from the end, so if a name occurs twice the description of the last one is shown.
    for (qsizetype i = TableList.size() - 1; i >= 0; --i) {
        if (TableList.at(i).left(width) == name) {
            SetFieldDescription(kSelTable, TrimRightSpaces(TableList.at(i).mid(width + 3, 40)));
            return true;
        }
    }
    return false;
}

bool TSelDefMut::CheckPrinter()
{
    const std::array<QString, 1> key { GetFieldText(kSelPrinter) };
    return LookupDescription(key, TKeyFields { 1, 1 }, TableIdDRKGEG, DescriptionLabel(kSelPrinter), 2);
}

// Does not refuse a number: one that is too small is replaced by a default and the field is
// rewritten in its fixed form. A cpi of 0 becomes 12.00, a label height of 0.5 becomes 25.40 and
// an across of 0 becomes 1. The left offset and the rows have no lower limit and keep 0.
bool TSelDefMut::CheckNumberField(int field)
{
    const int width = Table() != nullptr ? Table()->FieldSize(field) : 7;
    const double value = TextToFloat(GetFieldText(field));
    switch (field) {
    case kSelCpi:
        SetFieldText(field, Decimals(value < 0.01 ? 12 : value, width));
        break;
    case kSelLpi:
        SetFieldText(field, Decimals(value < 0.01 ? 6 : value, width));
        break;
    case kSelLabelHeight:
        SetFieldText(field, Decimals(value < 1 ? 25.4 : value, width));
        break;
    case kSelLabelWidth:
        SetFieldText(field, Decimals(value < 1 ? 100 : value, width));
        break;
    case kSelLeftOffset:
        SetFieldText(field, Decimals(value, width));
        break;
    case kSelAcross:
        SetFieldText(field, Whole(value < 1 ? 1 : value, width));
        break;
    case kSelRows:
        SetFieldText(field, Whole(value, width));
        break;
    default:
        break;
    }
    return true;
}

// Checks the field being left and answers the position to go to next. A refused field proposes its
// own position again, an accepted one the position after it; NextPosition makes the final choice
// from the mode and the required fields.
int TSelDefMut::FieldExit(int field, int mode)
{
    // The kind is not one of the rows on screen, so it is filled here, before CheckCode builds a
    // key from the fields.
    SetFieldText(kSelKind, u"D"_s);
    bool valid = true;
    switch (field) {
    case kSelCode:
        valid = RunKind() ? CheckRunCode() : CheckCode();
        break;
    case kSelTable:
        valid = CheckScannedTable();
        break;
    case kSelOutputType: {
        const QString type = GetFieldText(kSelOutputType).trimmed();
        // An unknown type does not hold the cursor: it is replaced by L, with a beep only if
        // something was typed.
        if (type != u"L"_s && type != u"E"_s && type != u"X"_s) {
            if (!type.isEmpty())
                QApplication::beep();
            SetFieldText(kSelOutputType, u"L"_s);
        }
        break;
    }
    case kSelPrinter:
        valid = CheckPrinter();
        break;
    case kSelCpi:
    case kSelLpi:
    case kSelLabelHeight:
    case kSelLabelWidth:
    case kSelLeftOffset:
    case kSelAcross:
    case kSelRows:
        valid = CheckNumberField(field);
        break;
    default:
        break;
    }
    if (RunKind()) {
        // The run mode stores nothing: closing never asks to save.
        Model().SetModified(false);
        if (mode == 3)
            return 0;
        const int position = Model().PositionOf(field);
        return NextPosition(field, mode, valid, {}, valid ? position + 1 : position);
    }
    // A header needs its code, its printer and its scanned table: a save
    // that has not passed them yet goes there first.
    const int position = Model().PositionOf(field);
    const std::vector<int> required = !EditKind() ? std::vector<int> {}
        : m_saving                                ? std::vector<int> { kSelCode, kSelPrinter, kSelTable }
                                                  : std::vector<int> { kSelCode };
    // The required fields grow during a save because Save sets m_saving around the base call; at
    // other times the code alone is asked for.
    return NextPosition(field, mode, valid, required, valid ? position + 1 : position);
}

void TSelDefMut::ShowButtonMarks()
{
    for (int field = kCriteriaRow; field <= kLabelRow; ++field)
        SetFieldText(field, u"*"_s);
}

// ---- searches ----

QPoint TSelDefMut::BelowRow(int field) const
{
    // Gives the top left corner of the value in screen coordinates. The table list in FieldSearch
    // adds one helper line itself to come below the row.
    const QWidget *value = ValueLabel(field);
    return value != nullptr ? value->mapToGlobal(QPoint(0, 0)) : QPoint();
}

// The top right corner of the button, in the owner's client coordinates, which the child windows
// are placed by. A row without a button uses its value label; without either the point is 0,0.
QPoint TSelDefMut::BesideButton(int field) const
{
    const QWidget *anchor = ItemButton(field);
    if (anchor == nullptr)
        anchor = ValueLabel(field);
    if (anchor == nullptr)
        return {};
    return OwnerClientPoint(anchor->mapToGlobal(QPoint(anchor->width(), 0)));
}

// Opens the search or the editing window that belongs to the field and answers whether one is now
// open. The label window has no searches, and the run kind leaves all but the code field to the
// base class.
bool TSelDefMut::FieldSearch(int field, int mode)
{
    if (KindWord() == 4)
        return false;
    const QPoint point = BelowRow(field);
    if (field == kSelCode) {
        if (OpenMode() != 0)
            return false;
        // Limits the choice to records of kind D, the headers, so the definition's other lines are
        // not offered. The letter is padded to the field's full size to compare equal.
        const QString filter = PadRight(u"D"_s, std::uint16_t(Table()->FieldSize(kSelKind)), QLatin1Char(' '));
        return OpenFilteredRecordSearch(TableIdSELDEF, point, kSelCode, GetFieldText(kSelCode).trimmed(), kSelCode, 1,
            {}, filter, kSelKind);
    }
    if (!EditKind())
        return TAlgMut::FieldSearch(field, mode);
    switch (field) {
    case kSelTable: {
        const int width = NameWidth();
        const QString typed = GetFieldText(kSelTable).trimmed();
        // The starting row counts from 1: the first name not below what was typed, or the last row
        // if there is none. With AAA, CCC and EEE, typing BBB starts at 2 and typing ZZZ at 3; an
        // empty list gives 0.
        int start = TableList.isEmpty() ? 0 : int(TableList.size());
        for (qsizetype i = 0; i < TableList.size(); ++i)
            if (TrimRightSpaces(TableList.at(i).left(width)) >= typed) {
                start = int(i) + 1;
                break;
            }
        TIntList widths;
        widths.Add(width + 3);
        widths.Add(40);
        const std::array<quint16, 3> switches { 0, 0, 0 };
        const int top = OwnerClientPoint(point).y() + HelperLineHeight();
        // The width of 43 beyond the name is the 3 characters after it plus the 40 of the
        // description, the same two columns as set in widths.
        TAlgChldVen *window = OpenWorkerWindow<TKiezer>(Eignr.data(), Venster.data(), top, width + 43,
            u"Bestanden"_s, kSelTable, QString(), TableList, widths, u"AAa"_s, start,
            std::span<const quint16>(switches), ChoiceCallbackOf(this));
        if (window != nullptr)
            Helper = window;
        return window != nullptr;
    }
    case kSelPrinter:
        return OpenRecordSearch(TableIdDRKGEG, point, kSelPrinter, GetFieldText(kSelPrinter).trimmed(), 2, 1);
    case kCriteriaRow:
    case kLinesRow:
    case kSortRow: {
        // The three rows share one browse window: while it is open it comes to the front,
        // whichever of them asked.
        if (IsLive(m_linesBrowse)) {
            BringChildWindowToFront(m_linesBrowse.data());
            return true;
        }
        // The browse is opened through a bound function; while none is bound the button does
        // nothing.
        if (!OpenLinesBrowse)
            return false;
        GetFieldText(CurrentField());
        Model().CollectFields(Fields);
        QStringList fields;
        for (int n = 0; n < Fields.Count(); ++n)
            fields.append(Fields.Get(n));
        const int kind = field == kLinesRow ? 1 : field == kCriteriaRow ? 2 : 3;
        const QString caption
            = TrimRightSpaces(Model().Row(field).prompt) + u" "_s + TrimRightSpaces(GetFieldText(kSelName));
        QWidget *owner = Eignr ? Eignr.data() : Venster->OwnerWindow();
        m_linesBrowse = OpenLinesBrowse(owner, Venster.data(), fields, kind, caption, BesideButton(field));
        return m_linesBrowse != nullptr;
    }
    case kLayoutRow:
        return OpenLayoutEditor(BesideButton(field));
    case kLabelRow: {
        // Label dimensions apply to output type E alone; for the other types the row opens
        // nothing.
        if (GetFieldText(kSelOutputType).trimmed() != u"E"_s)
            return false;
        if (IsLive(m_labelWindow)) {
            BringChildWindowToFront(m_labelWindow.data());
            return true;
        }
        GetFieldText(CurrentField());
        // TSldfSubMut reads its starting values from Fields through a pointer in its constructor,
        // so the list must be filled before that window is made.
        Model().CollectFields(Fields);
        const QPoint at = BesideButton(field);
        m_labelWindow = OpenWorkerWindow<TSldfSubMut>(Eignr.data(), Venster.data(), at.y(), at.x(), this);
        return m_labelWindow != nullptr;
    }
    default:
        return false;
    }
}

// A code arrives with the table standing on the chosen record, a scanned table as a plain list row
// without one; everything else goes to the base class. The text is set first, because FieldExit
// then checks it as if the user had typed it and left the field.
void TSelDefMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
    const QString &fieldText)
{
    int field = 0;
    if (tag == kSelCode && table != nullptr) {
        SetFieldText(kSelCode, table->GetFieldPadded(kSelCode));
        field = kSelCode;
    } else if (tag == kSelTable && table == nullptr) {
        // The list row also carries the description, so it is cut back to the name.
        SetFieldText(kSelTable, fieldText.left(NameWidth()));
        field = kSelTable;
    } else {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    Model().SetModified(!RunKind());
    const int next = FieldExit(field, 1);
    // If FieldExit answers something that is not a position, the cursor stays on the field just
    // filled.
    EnterField(Model().IsPosition(next) ? Model().FieldAt(next) : field);
}

// ---- the layout editor ----

QString TSelDefMut::LayoutCaption()
{
    return u"LayOut voor "_s + TitleWord + u":  "_s + TrimRightSpaces(GetFieldText(kSelName));
}

bool TSelDefMut::OpenLayoutEditor(QPoint at)
{
    if (IsLive(m_layoutWindow)) {
        BringChildWindowToFront(m_layoutWindow.data());
        return true;
    }
    // The definition lines are read through a table of their own: this
    // window's table stays on its header.
    {
        TDbList own;
        if (!OpenDbfTbls(nullptr, { TTableSpec(TableIdSELDEF) }, false, own))
            return false;
        TDbfTb *seldef = own.GetTable(TableIdSELDEF);
        if (seldef == nullptr)
            return false;
        DefinitionLines = SelectionDefinitionLines(*seldef, GetFieldText(kSelCode));
    }
    // An empty layout starts with its three sections, each followed by a blank line. They go into
    // LayoutText itself, so WriteRecord can store them even if the user types nothing.
    if (LayoutText.isEmpty())
        LayoutText = QStringList { u"//KOP"_s, QString(), u"//BODY"_s, QString(), u"//SLOT"_s, QString() };
    // The editor works on LayoutText through its address. Its save callback runs WriteRecord,
    // which stores the whole header and not just the memo.
    m_layoutWindow = OpenWorkerWindow<TSelLayoMmo>(Eignr.data(), Venster.data(), static_cast<QObject *>(this),
        &LayoutText, DefinitionLines, TRglMmo::TLinesSaved([this] { WriteRecord(); }), LayoutCaption(), at.x(),
        at.y());
    return m_layoutWindow != nullptr;
}

// Gives an open editor the definition lines and caption of the code now on screen. Callers change
// LayoutText before calling this.
void TSelDefMut::RefreshLayoutEditor()
{
    if (!IsLive(m_layoutWindow))
        return;
    auto *editor = dynamic_cast<TSelLayoMmo *>(m_layoutWindow->Werker);
    if (editor == nullptr)
        return;
    // Emptied first, so a blank code or a table that cannot be opened shows no lines instead of
    // those of the previous definition.
    DefinitionLines.clear();
    const QString code = GetFieldText(kSelCode);
    if (!code.trimmed().isEmpty()) {
        TDbList own;
        if (OpenDbfTbls(nullptr, { TTableSpec(TableIdSELDEF) }, false, own))
            if (TDbfTb *seldef = own.GetTable(TableIdSELDEF))
                DefinitionLines = SelectionDefinitionLines(*seldef, code);
    }
    editor->RefreshLayoutText(DefinitionLines, LayoutCaption());
}

bool TSelDefMut::TakeOverLayoutText()
{
    if (!IsLive(m_layoutWindow))
        return false;
    auto *editor = dynamic_cast<TRglMmo *>(m_layoutWindow->Werker);
    return editor != nullptr && editor->TakeOverText();
}

// ---- the label window ----

void TSelDefMut::TakeLabelDimensions()
{
    // CopyBack has just put the label window's values in Fields; here they move from that list
    // into the rows that WriteRecord collects.
    for (int field : kLabelRows)
        SetFieldText(field, Fields.Get(field));
    Model().SetModified(true);
}

void TSelDefMut::TakeOverLabelWindow()
{
    if (!IsLive(m_labelWindow))
        return;
    auto *label = dynamic_cast<TSldfSubMut *>(m_labelWindow->Werker);
    if (label == nullptr)
        return;
    // Leaving the field first brings in a value still being typed, before the modified flag is
    // tested.
    label->LeaveField(label->CurrentField());
    if (!label->Model().Modified())
        return;
    label->CopyBack();
    // Without this a second call, for instance the close question after a cancelled save, would
    // take the same values over again and mark this window as changed.
    label->Model().SetModified(false);
}

// ---- records ----

void TSelDefMut::LoadRecord(TDbfTb &table)
{
    // A header has kind D and an empty line key. For any other record the fields loaded below are
    // cleared again, so a definition line is never shown as a header.
    const bool header = table.GetFieldPadded(kSelKind).trimmed() == u"D"_s
        && table.GetFieldPadded(kSelLineKey).trimmed().isEmpty();
    const QString memo = header ? table.GetFieldText(kSelLayout) : QString();
    TAlgMut::LoadRecord(table);
    if (header) {
        ShowButtonMarks();
        // Set after the base class has loaded, because ClearFields empties LayoutText when the
        // code field is in its range; RefreshLayoutEditor then passes on the new text.
        LayoutText = LayoutTextLines(memo);
    } else {
        ClearFields(1, Model().RowCount() - 1);
    }
    RefreshLayoutEditor();
    Model().SetModified(false);
}

void TSelDefMut::ClearFields(int first, int last)
{
    TAlgMut::ClearFields(first, last);
    // Clearing the code field means the definition itself goes, so its layout and label values go
    // too; clearing other fields leaves both alone.
    if (first <= kSelCode && last >= kSelCode) {
        LayoutText.clear();
        RefreshLayoutEditor();
        // The label window's values belong to the definition no longer
        // shown; they were taken over before a save.
        if (IsLive(m_labelWindow)) {
            if (auto *label = dynamic_cast<TAlgMut *>(m_labelWindow->Werker))
                label->Model().SetModified(false);
            m_labelWindow->close();
        }
    }
}

// Stores the header and answers whether that succeeded. The layout editor's save callback calls it
// directly, so it repeats the check for a code instead of relying on FieldExit.
bool TSelDefMut::WriteRecord()
{
    if (RunKind()) {
        Model().SetModified(false);
        return true;
    }
    TDbfTb *seldef = Table();
    if (seldef == nullptr)
        return false;
    GetFieldText(CurrentField());
    const QString code = GetFieldText(kSelCode);
    if (code.trimmed().isEmpty()) {
        // Only the layout editor can get here without a code: its text stays
        // in the list until a definition is shown again.
        ShowMessageWindow(u"Geen Selectiecode: de Selectie is Niet Bewaard"_s, 4);
        return false;
    }
    SetFieldText(kSelKind, u"D"_s);
    SetFieldText(kSelLineKey, QString());
    SetFieldText(kSelCombinedKey, SelectionCombinedKey(*seldef, QLatin1Char('D'), code));
    TStrList fields;
    Model().CollectFields(fields);
    try {
        // Fields 18 to 22 are the buttons' places: never written.
        seldef->SaveListByKey(fields, kSelLineNumber, Model().KeyFields());
        // The memo goes in separately: the header just saved is found again, put in edit mode,
        // given the layout and posted.
        if (!FindSelectionHeader(*seldef, code))
            return false;
        seldef->EditWithRetry(3000);
        seldef->SetFieldText(kSelLayout, MemoText(LayoutText));
        seldef->Post();
    } catch (const std::exception &error) {
        // Cancel may throw as well; that second error is dropped so the message still shows the
        // one that stopped the save.
        try {
            seldef->Cancel();
        } catch (const std::exception &) {
        }
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, QStringList { QString::fromUtf8(error.what()) },
            0);
        return false;
    }
    // The stored key becomes the current one, so CheckCode sees this record as already shown and
    // does not load it again.
    TSltlArr key;
    BuildKey(key);
    Model().CurrentKey() = key;
    Model().SetModified(false);
    return true;
}

void TSelDefMut::BeforeDelete(std::span<const QString> keyValues, const TKeyFields &)
{
    // The second key value is the selection code, whose lines are removed along with the header. A
    // shorter key names no code, so nothing is removed then.
    if (keyValues.size() >= 2)
        RemoveSelectionLines(*Table(), keyValues[1]);
}

// In the run kind the button starts a run instead of storing. Otherwise the layout and label
// windows are emptied into this one first, so the base save finds the modified flag set and the
// values in place.
void TSelDefMut::Save()
{
    if (!RunKind()) {
        if (TakeOverLayoutText())
            Model().SetModified(true);
        TakeOverLabelWindow();
        m_saving = true;
        TAlgMut::Save();
        m_saving = false;
        return;
    }
    LeaveField(CurrentField());
    Model().SetModified(false);
    // One run at a time: a run window that is still there comes to the front and no second one
    // starts.
    if (m_runWindow) {
        BringChildWindowToFront(m_runWindow.data());
        return;
    }
    if (!CheckRunCode()) {
        QApplication::beep();
        EnterField(kSelCode);
        return;
    }
    StartRun();
}

// Text and sizes still held by the helper windows are taken over first, so the base class sees
// them as changes of this window.
void TSelDefMut::Cancel()
{
    if (EditKind()) {
        if (TakeOverLayoutText())
            Model().SetModified(true);
        TakeOverLabelWindow();
    }
    TAlgMut::Cancel();
}

// Ends in the same StartRun as Ok in the run kind, but is available in the edit kinds as well.
void TSelDefMut::Print(const QString &, int)
{
    if (KindWord() == 4)
        return;
    LeaveField(CurrentField());
    if (m_runWindow) {
        BringChildWindowToFront(m_runWindow.data());
        return;
    }
    StartRun();
}

// The bottom of the button bar in the owner's coordinates, never less than 0: a bar ending 10
// pixels above the owner's top gives 0. The answer is -1 when there is no owner or no bar to
// measure.
int TSelDefMut::RunWindowTop() const
{
    QWidget *owner = Eignr ? Eignr.data() : (Venster ? Venster->OwnerWindow() : nullptr);
    const QWidget *bar = ButtonBar();
    if (owner == nullptr || bar == nullptr)
        return -1;
    return std::max(0, owner->mapFromGlobal(bar->mapToGlobal(QPoint(0, bar->height()))).y());
}

void TSelDefMut::StartRun()
{
    const int current = CurrentField();
    const QString code = GetFieldText(kSelCode);
    if (m_questionsWindow) {
        auto *questions = dynamic_cast<TSlvrgMut *>(m_questionsWindow->Werker);
        // Questions already open for this code come to the front with their answers intact; those
        // for another code are closed before the new run starts.
        if (questions != nullptr && questions->KeyValues.value(1).trimmed() == code.trimmed()) {
            BringChildWindowToFront(m_questionsWindow.data());
            return;
        }
        m_questionsWindow->close();
    }
    QWidget *owner = Eignr ? Eignr.data() : Venster->OwnerWindow();
    // When no run could be started the cursor returns to the field it came from.
    if (!StartSelectionRun(code, owner, Venster.data(), m_answers, m_runWindow, m_questionsWindow, RunWindowTop()))
        EnterField(current);
}

// ---- closing ----

bool TSelDefMut::FormCloseQuery()
{
    // What the layout editor and the label window hold counts as a change
    // of this window, so the close question covers it.
    if (EditKind()) {
        if (TakeOverLayoutText())
            Model().SetModified(true);
        TakeOverLabelWindow();
    }
    return TAlgMut::FormCloseQuery();
}

void TSelDefMut::FormClose(TCloseAction &action)
{
    // Closes the helper windows that work on this window's data. The run window is not in the
    // list, so it is not closed here.
    for (QPointer<TAlgChldVen> *window :
        { &m_layoutWindow, &m_linesBrowse, &m_questionsWindow, &m_labelWindow }) {
        if (!IsLive(*window))
            continue;
        // FormCloseQuery has already taken the text over for the edit kinds, so the editor's
        // document is marked unchanged to keep it from counting as unsaved.
        if (window == &m_layoutWindow)
            if (auto *memo = dynamic_cast<TAlgMmo *>((*window)->Werker))
                memo->Memo()->document()->setModified(false);
        (*window)->close();
    }
    TAlgMut::FormClose(action);
}

// ---- TSldfSubMut ----

TSldfSubMut::TSldfSubMut(TAlgChldVen *owner, QWidget *maker, int top, int left, TSelDefMut *caller)
    : TSelDefMut(owner)
    , CallerFields(caller != nullptr ? &caller->Fields : nullptr)
    , m_caller(caller)
{
    if (!Build(maker, top, left, TableIdSELDEF, 1, u"Etiket Afmetingen"_s, QStringList(), 4, TOnChosen())) {
        Venster->close();
        return;
    }
    // A field the caller has left blank does not overwrite what Build put here.
    if (CallerFields != nullptr)
        for (int field = kSelLabelHeight; field <= kSelRows; ++field)
            if (!IsBlank(CallerFields->Get(field)))
                SetFieldText(field, CallerFields->Get(field));
    Model().SetModified(false);
    EnterField(kSelLabelHeight);
}

// Replaces the definition window's checks: the numbers are corrected rather than refused, so the
// cursor always proposes the next position.
int TSldfSubMut::FieldExit(int field, int mode)
{
    const bool valid = CheckNumberField(field);
    bool accepted = valid;
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, accepted, {}, position + 1);
}

void TSldfSubMut::CopyBack()
{
    if (CallerFields == nullptr || !m_caller)
        return;
    for (int field = kSelLabelHeight; field <= kSelRows; ++field) {
        // Ok can arrive before each field has been left, so all five are corrected again before
        // they are handed over.
        CheckNumberField(field);
        CallerFields->Put(field, GetFieldText(field));
    }
    m_caller->TakeLabelDimensions();
}

// Writes to the caller's fields instead of the table; the sizes are stored when the definition
// itself is saved.
bool TSldfSubMut::WriteRecord()
{
    CopyBack();
    Model().SetModified(false);
    return true;
}

void TSldfSubMut::Save()
{
    // With no current field the first one stands in, so the steps below have a field to leave.
    const int current = CurrentField() > 0 ? CurrentField() : kSelLabelHeight;
    LeaveField(current);
    FieldExit(current, 2);
    WriteRecord();
    Maker = nullptr;
    // The close waits for the event loop, so this method has returned before its window goes. The
    // QPointer covers a window that is already gone by then.
    QPointer<TAlgChldVen> window = Venster;
    QTimer::singleShot(0, window.data(), [window] {
        if (window)
            window->close();
    });
}
