/*
 * Edits one record of a form or label layout table: the plain fields in the record window, the two
 * memo texts in text windows of their own. Build opens the table and derives a structure version
 * from its field count, which decides field order and number formats. LoadRecord fills
 * m_definitionLines and m_layoutLines, the text windows work on these lists through pointers, and
 * WriteRecord stores them after the plain fields. An open text window can be ahead of its list, so
 * the closing paths call TakeOverTexts first.
 */
#include "apps/kalvor32/ui/layout_record_editors.h"

#include "apps/kalvor32/ui/layout_text_editors.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "printing/engine/layout_text.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_callback.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/line_list_memo.h"
#include "windows/record_edit_layout.h"
#include "windows/record_edit_model.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>

#include <array>

using namespace Qt::StringLiterals;

// Reads the group names from the data dictionary, starting at record F001 of the table and going
// on while table name and record kind still match. A name's place in the list plus 1 is the group
// number that field 4 holds, so the order matters. Without a table name or an open dictionary the
// list is empty, and field 4 then accepts no number. The walk moves the position of the shared
// dictionary table.
QStringList LayoutGroupNames()
{
    QStringList names;
    const QString tableName = TrimRightSpaces(TableNameOf(TableIdDEFDRUK));
    if (tableName.isEmpty() || !TheDictionaryTable || !TheDictionaryTable->Active())
        return names;
    SeekDictionary(tableName, u"F001"_s);
    const QString padded = PaddedDictionaryName(tableName);
    const QString prefix = u"PRINTER VOOR "_s;
    for (; !TheDictionaryTable->Eof() && TheDictionaryTable->GetFieldPadded(kDbfsBestNaam) == padded
         && TheDictionaryTable->GetFieldPadded(kDbfsSrtRec).startsWith(QLatin1Char('F'));
         TheDictionaryTable->Next()) {
        QString name = TrimRightSpaces(TheDictionaryTable->GetFieldPadded(kDbfsOmschryvin));
        // A description without the prefix is kept whole rather than skipped, since leaving one
        // out would shift the numbers of the groups after it.
        if (name.startsWith(prefix))
            name = name.mid(prefix.size());
        names.append(name);
    }
    return names;
}

int FormLayoutVersion(int fieldCount) { return fieldCount >= 8 ? 2 : 1; }

int LabelLayoutVersion(int fieldCount) { return fieldCount >= 14 ? 3 : fieldCount == 13 ? 2 : 1; }

// Table field numbers in the order of the entries, which differs from the table order: in version
// 2, field 8 takes the sixth place, between 5 and 6. A field may only be listed for a version
// whose table has it.
std::vector<int> FormLayoutFields(int version)
{
    return version >= 2 ? std::vector<int> { 1, 2, 3, 4, 5, 8, 6, 7 } : std::vector<int> { 1, 2, 3, 4, 5, 6, 7 };
}

// As for forms, the order is that of the entries: version 3 puts field 14 fifth and field 13
// seventh, and versions 2 and 3 both place 8 before 7.
std::vector<int> LabelLayoutFields(int version)
{
    switch (version) {
    case 3:
        return { 1, 2, 3, 4, 14, 5, 13, 6, 8, 7, 9, 10, 11, 12 };
    case 2:
        return { 1, 2, 3, 4, 5, 13, 6, 8, 7, 9, 10, 11, 12 };
    default:
        return { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    }
}

namespace {

QString LayoutRecordEditorsDecimals(double value, int width)
{
    // The width is a minimum: 12 in width 6 gives " 12.00", while a longer number keeps all its
    // characters.
    return QString::number(value, 'f', 2).rightJustified(width, QLatin1Char(' '));
}

// Makes the entry of `field` as wide on screen as that of `like`, keeping
// the number of characters it takes.
void MatchEntryWidth(record_edit::TRecordEditModel &model, int field, int like, const QFont &font)
{
    if (!model.IsField(field) || !model.IsField(like))
        return;
    const QFontMetrics metrics(font);
    record_edit::TLayoutMetrics cells;
    cells.widthK = metrics.horizontalAdvance(QLatin1Char('K'));
    cells.widthB = metrics.horizontalAdvance(QLatin1Char('B'));
    const record_edit::TMutRow &model4 = model.Row(like);
    record_edit::TMutRow &row = model.Row(field);
    const int target = record_edit::ValueWidth(model4.picture, model4.width, model4.widthFactor, cells);
    // The own width is measured with factor 0 instead of the row's current factor, so the result
    // does not build on an earlier one. A target of 120 and an own width of 40 give factor 3.
    const int own = record_edit::ValueWidth(row.picture, row.width, 0, cells);
    if (target > 0 && own > 0)
        row.widthFactor = double(target) / double(own);
}

QString Whole(double value, int width, bool zeroBlank)
{
    // Rounds before testing for zero, so with zeroBlank 0.3 becomes blanks as well; 2.6 in width 4
    // gives "   3".
    const long long whole = qRound64(value);
    if (whole == 0 && zeroBlank)
        return QString(width, QLatin1Char(' '));
    return QString::number(whole).rightJustified(width, QLatin1Char(' '));
}

} // namespace

TLayoMut::TLayoMut(TAlgChldVen *owner, bool label)
    : TAlgMut(owner)
    , m_label(label)
    , m_kindWord(label ? u"Etiket"_s : u"Formulier"_s)
{
}

// Prepares the whole editor; on false the constructors of the derived classes close the window.
// The table must be open before the version is known, and the version must be known before the
// fields are set.
bool TLayoMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
    const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    m_tableId = tableId;
    if (!OpenTables({ TTableSpec(tableId) }) || Tables().GetTable(tableId) == nullptr)
        return false;
    const int count = Tables().GetTable(tableId)->FieldCount();
    m_version = m_label ? LabelLayoutVersion(count) : FormLayoutVersion(count);
    SetMainFields(m_label ? LabelLayoutFields(m_version) : FormLayoutFields(m_version));
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true))
        return false;
    SetDescriptionWidth(2, 28);
    SetDescriptionWidth(4, 30);
    // The label engine's switch (field 14 of the newest structure) gets an
    // entry as wide as the printer column's.
    if (m_label && m_version >= 3)
        MatchEntryWidth(Model(), 14, 4, Venster->font());
    if (!LayoutFields(top, left))
        return false;
    m_groupNames = LayoutGroupNames();
    AddSearchButtons({ 4 });
    AddItemButtons({ DefinitionsField(), LinesField() }, { u"Wijzigen"_s, u"Wijzigen"_s });
    SetFieldHint(DefinitionsField(), u"[Tab] = Invoeren / Wijzigen"_s);
    SetFieldHint(LinesField(), u"[Tab] = Invoeren / Wijzigen"_s);
    ShowMemoMarks();
    // For an existing record the first key value is the complete search key, and the record is
    // loaded only when it is found. Mode 2 is titled as a removal, other non-zero modes as a
    // change. In mode 0, or without a key, field 1 gets a search button instead.
    if (openMode != 0 && !keyValues.isEmpty()) {
        const bool removing = openMode == 2;
        Venster->setWindowTitle((removing ? u"Verwijderen "_s : u"Muteren "_s) + m_kindWord);
        TSltlArr key;
        key[0] = keyValues.first();
        if (LocateRecord(key))
            LoadRecord(*Table());
    } else {
        AddSearchButtons({ 1 });
    }
    EnterField(CurrentField());
    return true;
}

// The mark is only a placeholder and looks the same for an empty text; the real texts are in the
// two line lists.
void TLayoMut::ShowMemoMarks()
{
    SetFieldText(DefinitionsField(), u"*"_s);
    SetFieldText(LinesField(), u"*"_s);
}

QString TLayoMut::MakeTextCaption(TText text)
{
    const QString code = GetFieldText(1).trimmed() + u"-"_s + GetFieldText(2);
    return (text == TText::Definitions ? u"Gebruikte Velden voor "_s : u"LayOut voor "_s) + m_kindWord + u"  "_s + code;
}

// Brings a number into the form of its column. A null string means that the field has no number
// format and its entry must stay as typed; a string of blanks is a real result, for a zero that is
// shown empty. Values that are too small are replaced by a default: 0 in field 5 of a version 2
// form becomes 12.00.
QString TLayoMut::FormattedNumber(int field, const QString &text) const
{
    const int width = Table()->FieldSize(field);
    const double value = TextToFloat(text);
    if (!m_label) {
        if (m_version < 2)
            return QString();
        if (field == 5)
            return LayoutRecordEditorsDecimals(value < 0.01 ? 12 : value, width);
        if (field == 8)
            return LayoutRecordEditorsDecimals(value < 0.01 ? 6 : value, width);
        return QString();
    }
    if (field == 9)
        return Whole(value, width, true);
    if (field == 10)
        return Whole(std::max(value, 1.0), width, false);
    if (m_version == 1) {
        if (field == 5 || field == 6 || field == 7)
            return Whole(value, width, true);
        if (field == 8)
            return Whole(std::max(value, 1.0), width, false);
        return QString();
    }
    switch (field) {
    case 5:
        return LayoutRecordEditorsDecimals(value < 0.01 ? 12 : value, width);
    case 6:
    case 8:
        // The limit here is 1, not 0.01 as for fields 5 and 13: an entry of 0.5 becomes 25.40,
        // while 1 stays 1.00.
        return LayoutRecordEditorsDecimals(value < 1 ? 25.4 : value, width);
    case 7:
        return value == 0 ? QString(width, QLatin1Char(' ')) : LayoutRecordEditorsDecimals(value, width);
    case 13:
        return LayoutRecordEditorsDecimals(value < 0.01 ? 6 : value, width);
    default:
        return QString();
    }
}

// Checks and completes an entry when it is left, and returns the position to go to. A valid entry
// proposes the next position, an invalid one its own, so the user stays on it. Leaving field 2
// completes the key and decides between a new and an existing record.
int TLayoMut::FieldExit(int field, int mode)
{
    const QString text = GetFieldText(field);
    bool valid = true;
    if (field == 1) {
        SetFieldDescription(1, QString());
        valid = !text.trimmed().isEmpty();
    } else if (field == 2) {
        SetFieldDescription(2, QString());
        valid = !text.trimmed().isEmpty();
        if (valid) {
            TSltlArr key;
            BuildKey(key);
            if (!Model().LocateRecord(key)) {
                SetFieldDescription(2, m_label ? u"(nieuw etiket)"_s : u"(nieuw formulier)"_s);
                Model().CurrentKey() = key;
                ShowMemoMarks();
            } else if (key[0] != Model().CurrentKey()[0]) {
                // Loads only when the key differs from the current one. Loading the same record
                // again would overwrite what has been typed since.
                LoadRecord(*Table());
            }
        }
    } else if (field == 4) {
        SetFieldDescription(4, QString());
        const QString trimmed = text.trimmed();
        bool whole = false;
        const int number = trimmed.toInt(&whole);
        // Accepts whole numbers from 1 up to the number of groups: with five groups "2" is valid
        // and shows the second name, while "0", "6" and "2a" are refused.
        valid = whole && number >= 1 && number <= m_groupNames.size();
        if (valid) {
            SetFieldText(4, QString::number(number).rightJustified(Table()->FieldSize(4), QLatin1Char(' ')));
            SetFieldDescription(4, m_groupNames.at(number - 1));
        }
    } else if (field != DefinitionsField() && field != LinesField()) {
        const QString formatted = FormattedNumber(field, text);
        // Tests for null and not for empty, following the convention of FormattedNumber.
        if (!formatted.isNull())
            SetFieldText(field, formatted);
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { 1, 2 }, valid ? position + 1 : position);
}

// Opens the search or text window that belongs to a field, just below its entry, and tells whether
// there is such a window. Choices come back through ReceiveChoice; edited texts come back through
// the line lists.
bool TLayoMut::FieldSearch(int field, int mode)
{
    QWidget *label = ValueLabel(field);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    if (field == 1) {
        return OpenMode() == 0 && OpenRecordSearch(m_tableId, point, 1, GetFieldText(1).trimmed(), 2, 1);
    }
    if (field == 4) {
        QStringList items;
        // The number takes three characters and a blank, matching the column width of 4;
        // ReceiveChoice reads it back from the first four characters. The second group "Brieven"
        // becomes "  2 Brieven".
        for (int i = 0; i < m_groupNames.size(); ++i)
            items.append(QString::number(i + 1).rightJustified(3, QLatin1Char(' ')) + u" "_s + m_groupNames.at(i));
        TIntList widths;
        widths.Add(4);
        widths.Add(36);
        const int current = GetFieldText(4).trimmed().toInt();
        const std::array<quint16, 3> switches { 0, 0, 0 };
        const int top = OwnerClientPoint(point).y() + HelperLineHeight();
        TAlgChldVen *window = OpenWorkerWindow<TKiezer>(Eignr.data(), Venster.data(), top, 40, u"LayOut Groepen"_s,
            4, QString(), items, widths, u"ANa"_s, current >= 1 && current <= items.size() ? current : 0,
            std::span<const quint16>(switches), ChoiceCallbackOf(this));
        if (window != nullptr)
            Helper = window;
        return window != nullptr;
    }
    if (field == DefinitionsField()) {
        // An open text window is brought forward instead of opening a second one, as two windows
        // would edit the same list.
        if (m_definitionsWindow) {
            m_definitionsWindow->raise();
            m_definitionsWindow->setFocus();
            return true;
        }
        // The window receives a pointer to the list and a callback into this editor, so it must
        // not outlive the editor; FormClose closes it.
        m_definitionsWindow = OpenWorkerWindow<TVldnRglMmo>(Eignr.data(), Venster.data(), static_cast<QObject *>(this),
            &m_definitionLines, TRglMmo::TLinesSaved([this] { SaveFromText(); }),
            MakeTextCaption(TText::Definitions), 80, 20, point.x(), point.y());
        return m_definitionsWindow != nullptr;
    }
    if (field == LinesField()) {
        // Override cursors are stacked, so each way out of this branch has to restore this one
        // exactly once.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_linesWindow) {
            QApplication::restoreOverrideCursor();
            m_linesWindow->raise();
            m_linesWindow->setFocus();
            return true;
        }
        // References are resolved on copies, so the lists keep the text as it is stored and a save
        // does not write the resolved text. The window gets the resolved definitions together with
        // the pointer to the unresolved layout lines. When resolving fails no window is opened.
        QString linesText = m_layoutLines.join(u"\r\n"_s);
        QString definitionsText = m_definitionLines.join(u"\r\n"_s);
        const bool resolved = ResolveLayoutReferences(*Table(), GetFieldText(1), GetFieldText(2), 0, LinesField(),
            DefinitionsField(), linesText, definitionsText, m_kindWord);
        QApplication::restoreOverrideCursor();
        if (!resolved)
            return false;
        m_linesWindow = OpenWorkerWindow<TLayoRglMmo>(Eignr.data(), Venster.data(),
            LayoutTextLines(definitionsText), TRglMmo::TLinesSaved([this] { SaveFromText(); }),
            static_cast<QObject *>(this), &m_layoutLines, MakeTextCaption(TText::Lines), 88, 20, point.x(),
            point.y());
        return m_linesWindow != nullptr;
    }
    return TAlgMut::FieldSearch(field, mode);
}

// Takes over a choice as if it had been typed: fill the entry, run FieldExit, go to the position
// it returns. Tag 1 with a table is a record from the search, tag 4 without a table a line from
// the group list; the rest goes to the base class.
void TLayoMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
    const QString &fieldText)
{
    if (tag == 1 && table != nullptr) {
        SetFieldText(1, table->GetFieldPadded(1));
        SetFieldText(2, table->GetFieldPadded(2));
        // Must come before FieldExit: that may load the record and clear the flag, and setting it
        // afterwards would mark a freshly loaded record as changed.
        Model().SetModified(true);
        const int next = FieldExit(2, 1);
        if (Model().IsPosition(next))
            EnterField(Model().FieldAt(next));
        return;
    }
    if (tag == 4 && table == nullptr) {
        const int number = fieldText.left(4).trimmed().toInt();
        if (number < 1)
            return;
        SetFieldText(4, QString::number(number).rightJustified(Table()->FieldSize(4), QLatin1Char(' ')));
        Model().SetModified(true);
        const int next = FieldExit(4, 1);
        if (Model().IsPosition(next))
            EnterField(Model().FieldAt(next));
        return;
    }
    TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
}

// Replaces the entries and both lists by the table's record. The lists are filled before
// RefreshTexts, which shows them in the open text windows, and the modified flag is cleared last
// so that the loading itself does not count as a change.
void TLayoMut::LoadRecord(TDbfTb &table)
{
    TAlgMut::LoadRecord(table);
    m_definitionLines = LayoutTextLines(table.GetFieldText(DefinitionsField()));
    m_layoutLines = LayoutTextLines(table.GetFieldText(LinesField()));
    ShowMemoMarks();
    RefreshTexts();
    Model().SetModified(false);
}

void TLayoMut::RefreshTexts()
{
    if (m_definitionsWindow)
        if (auto *memo = dynamic_cast<TRglMmo *>(m_definitionsWindow->Werker))
            memo->ReloadText(MakeTextCaption(TText::Definitions));
    // The layout window depends on both texts, so the definitions are resolved again for the
    // loaded record before it is refreshed.
    if (m_linesWindow)
        if (auto *memo = dynamic_cast<TLayoRglMmo *>(m_linesWindow->Werker)) {
            QString linesText = m_layoutLines.join(u"\r\n"_s);
            QString definitionsText = m_definitionLines.join(u"\r\n"_s);
            ResolveLayoutReferences(*Table(), GetFieldText(1), GetFieldText(2), 0, LinesField(), DefinitionsField(),
                linesText, definitionsText, m_kindWord);
            memo->RefreshLayoutText(LayoutTextLines(definitionsText), MakeTextCaption(TText::Lines));
        }
}

bool TLayoMut::WriteRecord()
{
    // The framework writes the plain fields (and "*" into the memos); the
    // memos then get the lists.
    if (!TAlgMut::WriteRecord())
        return false;
    TDbfTb *table = Table();
    table->Edit();
    // Lines are stored with a line end after each one, including the last: A and B become
    // "A\r\nB\r\n". An empty list gives an empty text instead of a single line end, which also
    // removes the "*" mark.
    table->SetFieldText(DefinitionsField(), m_definitionLines.isEmpty() ? QString() : m_definitionLines.join(u"\r\n"_s) + u"\r\n"_s);
    table->SetFieldText(LinesField(), m_layoutLines.isEmpty() ? QString() : m_layoutLines.join(u"\r\n"_s) + u"\r\n"_s);
    table->Post();
    Model().SetModified(false);
    return true;
}

// Saving from either text window writes the whole record, with the plain fields and both texts,
// not just the text of that window.
void TLayoMut::SaveFromText()
{
    WriteRecord();
}

// Brings the text of the open text windows into the lists and marks the record as modified when at
// least one of them changed.
bool TLayoMut::TakeOverTexts()
{
    bool changed = false;
    for (TAlgChldVen *window : { m_definitionsWindow.data(), m_linesWindow.data() })
        if (window != nullptr)
            if (auto *memo = dynamic_cast<TRglMmo *>(window->Werker))
                changed = memo->TakeOverText() || changed;
    if (changed)
        Model().SetModified(true);
    return changed;
}

void TLayoMut::CloseHelper()
{
    TakeOverTexts();
    TAlgMut::CloseHelper();
}

bool TLayoMut::FormCloseQuery()
{
    // Done before the base class decides about closing, so that changes still standing in a text
    // window already count as modifications.
    TakeOverTexts();
    return TAlgMut::FormCloseQuery();
}

void TLayoMut::FormClose(TCloseAction &action)
{
    // The text windows hold pointers to this editor's lists and callbacks into it, so they are
    // closed before the editor itself goes.
    for (TAlgChldVen *window : { m_definitionsWindow.data(), m_linesWindow.data() })
        if (window != nullptr)
            window->close();
    TAlgMut::FormClose(action);
}

TFrmlMut::TFrmlMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
    const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TLayoMut(owner, false)
{
    // A constructor cannot return the failure of Build, so it is turned into closing the window.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen)))
        Venster->close();
}

TEtikMut::TEtikMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
    const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TLayoMut(owner, true)
{
    // Handles failure as the form editor does; only the label flag given to TLayoMut differs, and
    // it selects the versions, field order and wording for labels.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen)))
        Venster->close();
}
