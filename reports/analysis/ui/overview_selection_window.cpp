/*
 * Runs the form on which a selection for a revenue overview is typed, stored and started. Build
 * opens the tables, lays out the numbered fields and fills defaults; FieldExit then checks each
 * field as the cursor leaves it and returns the next position. Five count fields stand for lists
 * kept in temporary selection tables, which LoadRecord fills from OVERZS and WriteRecord writes
 * back beside the OVERZK record. Save repeats the check of the current field, stores the form, and
 * either hands the key to the caller and closes, or starts the overview.
 */
#include "reports/analysis/ui/overview_selection_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "core/ui/window_helpers.h"
#include "reports/analysis/overview_selection.h"
#include "reports/analysis/ui/revenue_overview_job.h"
#include "windows/ui/child_window.h"
#include "windows/ui/date_chooser.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;
namespace os = overview_selection;

namespace {

// The fields in the order the window shows them, and those that stand in
// the right-hand column beside the field before them.
const std::vector<int> kMainFields{1,  2,  45, 3,  4,  43, 44, 26, 5,  37, 6,  38, 7,  41, 8,  42, 39,
                                   40, 27, 9,  13, 17, 32, 10, 14, 18, 33, 11, 15, 19, 34, 12, 16, 20,
                                   35, 21, 46, 47, 48, 22, 36, 31, 23, 24, 25, 49, 28, 29, 30, 50};
// A field listed here must also stand in kMainFields; ArrangeRows later shifts those named in
// kRows up to the line of the first field of their row.
const std::vector<int> kRightFields{4,  13, 14, 15, 16, 17, 18, 19, 20, 29, 30, 32, 33,
                                    34, 35, 36, 37, 38, 40, 41, 42, 43, 45, 46, 48};
// The rows of fields side by side, left to right.
const std::vector<std::vector<int>> kRows{{2, 45},          {3, 4, 43},       {5, 37},          {6, 38},
                                          {7, 41},          {8, 42},          {39, 40},         {9, 13, 17, 32},
                                          {10, 14, 18, 33}, {11, 15, 19, 34}, {12, 16, 20, 35}, {21, 46},
                                          {47, 48},         {22, 36},         {28, 29, 30}};
// The fields the cursor does not pass while they are blank, in this order.
const std::vector<int> kMandatory{1, 23, 24, 25, 26, 27, 28, 29, 30};
// The order is tied to os::SelectionKinds(): position i here is also the slot in m_selections,
// which ResetSelections builds from kinds[i]. Field 7, at index 2, therefore uses the table of
// kinds[2]. Reordering one list without the other would attach a field to another field's choices.
const int kCountFields[5] = {5, 6, 7, 8, 39};

// The value of such a field is a number of selected records, so ReceiveChoice must not overwrite
// it with a key.
bool IsCountField(int field) { return std::find(std::begin(kCountFields), std::end(kCountFields), field) != std::end(kCountFields); }

QString Text(const char *text) { return QString::fromUtf8(text); }

// Spaces around the letter are ignored but case is not: " J" counts as yes, while "j", "N" and a
// blank count as no.
bool IsJ(const QString &text) { return text.trimmed() == QLatin1String("J"); }

QString Merge(const QString &what)
{
    return u"Samenvoegen (N/J)   Indien Ja, zullen regels met "_s + what +
           u" worden samengevoegd bij de detailregels."_s;
}

} // namespace

// Build can fail by returning false or by throwing; both end in the same deferred close, so no
// exception of the std::exception family leaves the constructor.
TOvzkMut::TOvzkMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    bool built = false;
    try {
        built = Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen));
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Het selectievenster kon niet worden geopend."_s, {QString::fromUtf8(error.what())}, 0);
    }
    if (!built && Venster) {
        QPointer<TAlgChldVen> window = Venster;
        // The close runs from the event loop, after this constructor has returned, and not while
        // the object is still being built. The QPointer covers a window that has gone by then.
        QTimer::singleShot(0, window.data(), [window] {
            if (window) {
                window->close();
            }
        });
    }
}

TOvzkMut::~TOvzkMut() = default;

// The order of the steps matters: tables before Initialise, field lists before the layout, widths
// before LayoutFields, and empty selection tables before a stored record is loaded into them. A
// false return makes the constructor close the window.
bool TOvzkMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    // OVERZK and OVERZS are asked for by name as well, because storing a selection needs both:
    // WriteRecord uses the OVERZS table without testing it again.
    if (!OpenTables({TTableSpec(TableIdOVERZK), TTableSpec(TableIdOVERZS), TTableSpec(TableIdPROD),
                     TTableSpec(TableIdSRTKM), TTableSpec(TableIdRELATIE), TTableSpec(TableIdFUST),
                     TTableSpec(TableIdKEUZE), TTableSpec(TableIdKWAL), TTableSpec(TableIdLOCATIE),
                     TTableSpec(TableIdTEELT)}) ||
        Tables().GetTable(TableIdOVERZK) == nullptr || Tables().GetTable(TableIdOVERZS) == nullptr) {
        return false;
    }
    SetMainFields(kMainFields);
    SetRightColumnFields(kRightFields);
    // A copy is kept here because the parameter itself is moved into Initialise on the next step;
    // Save calls this copy when the window was opened by another one.
    m_onChosen = onChosen;
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    // Widths and factors must be set before LayoutFields, which places the labels. Numbers that
    // the model does not know are skipped, so the list may name more fields than the table has.
    for (const auto &[field, width] : std::initializer_list<std::pair<int, int>>{
             {1, 50}, {9, 30}, {10, 30}, {11, 30}, {12, 30}, {21, 20}, {24, 28}, {25, 28}, {26, 28}, {27, 28},
             {47, 20}, {50, 40}}) {
        if (Model().IsField(field)) {
            SetDescriptionWidth(field, width);
        }
    }
    for (const auto &[field, factor] : std::initializer_list<std::pair<int, double>>{
             {9, 1.25}, {10, 1.25}, {11, 1.25}, {12, 1.25}, {23, 1.2}, {24, 1.2}, {25, 1.2}, {26, 1.2}, {27, 1.2},
             {31, 1.2}, {44, 1.2}}) {
        if (Model().IsField(field)) {
            Model().Row(field).widthFactor = factor;
        }
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    // Field 47 takes the width of field 21 and keeps its own height, so that the two line up.
    if (ValueLabel(47) != nullptr && ValueLabel(21) != nullptr) {
        ValueLabel(47)->resize(ValueLabel(21)->width(), ValueLabel(47)->height());
    }
    // The count fields 5 to 8 and 39 are missing here because they get a "Selecteer" button
    // instead. Field 1 is added only in open mode 0, matching FieldSearch, which refuses a search
    // on it in other modes.
    std::vector<int> searched{3, 4, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 25, 47, 50};
    if (openMode == 0) {
        searched.insert(searched.begin(), 1);
    }
    AddSearchButtons(searched);
    AddItemButtons({5, 6, 7, 8, 39}, {u"Selecteer"_s, u"Selecteer"_s, u"Selecteer"_s, u"Selecteer"_s, u"Selecteer"_s});
    // The defaults are set without passing through FieldExit, so their descriptions are written
    // here as well; they must stay equal to the texts FieldExit gives for "A" and "I".
    SetFieldText(26, u"A"_s);
    SetFieldDescription(26, u"Veildatum / Verrekendatum"_s);
    SetFieldText(27, u"I"_s);
    SetFieldDescription(27, u"Interne Productcode"_s);
    for (int field : {28, 29, 30}) {
        SetFieldText(field, u"N"_s);
    }
    // One pass serves one sort code. For n = 2 the hints go to field 14 (from), field 18 (up to)
    // and field 33 (merge), the same offsets that FieldExit uses from code field 10.
    for (int n = 1; n <= 4; ++n) {
        SetFieldHint(12 + n, u"Vanaf waarde sorteercode (%1)"_s.arg(n));
        SetFieldHint(16 + n, u"Tot en met waarde sorteercode (%1)"_s.arg(n));
        SetFieldHint(31 + n, Merge(u"een verschillende sorteringscode (%1)"_s.arg(n)));
    }
    SetFieldHint(26, u"Keuze uit: 'V' = Aanvoerdatum / Afleverdatum - 'A' = Veildatum / Verrekendatum"_s);
    SetFieldHint(27, u"Keuze uit: 'I' = Interne Productcode / 'V' = VBN Code"_s);
    SetFieldHint(30, u"Toon de KLOK-verkopen waarvan nog geen dagafschrift is ontvangen tegen EIGEN prijs"_s);
    SetFieldHint(36, Merge(u"een verschillende registratiecode"_s));
    SetFieldHint(37, Merge(u"een verschillende verkoopwijze"_s));
    SetFieldHint(38, Merge(u"een verschillend veilcentrum"_s));
    SetFieldHint(40, Merge(u"een verschillende teelten"_s));
    SetFieldHint(41, Merge(u"verschillende relaties"_s));
    SetFieldHint(42, Merge(u"verschillende producten"_s));
    SetFieldHint(43, Merge(u"verschillende datums"_s));
    SetFieldHint(45, u"Vergrendelen (N/J)  Vergrendelde overzichten kunnen (op de datums na) niet worden aangepast."_s);
    SetFieldHint(46, Merge(u"verschillende fustcodes"_s));
    SetFieldHint(49, u"Decoumverkoop  \"J\"=Alleen Decorumverkoop  \"N\"=Geen Decorumverkoop  \"A\"=Alle verkoop"_s);
    // The selection tables must exist before LoadRecord or a selector uses them, so a failure here
    // abandons the window.
    if (!ResetSelections()) {
        return false;
    }
    m_remembered = TStrList();
    if (SaveButton() != nullptr) {
        SaveButton()->setText(u"Verder"_s);
    }
    ArrangeRows();
    // The defaults filled in above are not the user's changes; without this reset Save could ask
    // for confirmation of an untouched form.
    Model().SetModified(false);
    // Only when another window opened this one with a key is a stored selection shown at once. A
    // key that is not found leaves the form with its defaults.
    if (openMode != 0 && !keyValues.isEmpty() && !IsBlank(keyValues.first())) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        // The number is stored right-aligned, so the key must be padded alike: "12" in a field of
        // 6 becomes four spaces and "12". Only the first key value is used.
        key[0] = keyValues.first().trimmed().rightJustified(Table()->FieldSize(1), u' ');
        if (LocateRecord(key)) {
            // Recording the key before the load lets FieldExit recognise the same number when the
            // cursor leaves field 1, so it does not load the record again over typed changes.
            Model().CurrentKey() = key;
            LoadRecord(*Table());
        }
    }
    EnterField(CurrentField() != 0 ? CurrentField() : 1);
    return true;
}

// ---- the rows ----

void TOvzkMut::ArrangeRows()
{
    // Fields 3 and 4 serve as the probe for the layout: if 4 does not stand clearly to the right
    // of 3 under the same parent, the columns are not side by side.
    TMutLabel *from = ValueLabel(3);
    TMutLabel *to = ValueLabel(4);
    // The framework put the right-hand column below the left one (a narrow
    // window): the rows stay as they are.
    if (from == nullptr || to == nullptr || to->parentWidget() != from->parentWidget() || to->x() <= from->x() + 10) {
        return;
    }
    for (const std::vector<int> &row : kRows) {
        TMutLabel *first = ValueLabel(row.front());
        if (first == nullptr) {
            continue;
        }
        // The fields are handled from left to right because the place of each one is measured from
        // its left neighbour, which has been moved first.
        for (std::size_t i = 1; i < row.size(); ++i) {
            const int field = row[i];
            TMutLabel *value = ValueLabel(field);
            TMutLabel *before = ValueLabel(row[i - 1]);
            // Coordinates are relative to the parent widget, so a field under another parent than
            // the first one cannot be aligned with it and is left where it is.
            if (value == nullptr || before == nullptr || value->parentWidget() != first->parentWidget()) {
                continue;
            }
            int rightOfBefore = before->geometry().right();
            // A visible description stands behind its value, so the next field has to start after
            // whichever of the two reaches further right.
            if (QLabel *description = DescriptionLabel(row[i - 1]); description != nullptr && description->isVisible()) {
                rightOfBefore = std::max(rightOfBefore, description->geometry().right());
            }
            const QLabel *prompt = PromptLabel(field);
            const int rowLeft = prompt != nullptr ? std::min(prompt->x(), value->x()) : value->x();
            // Leaves a gap of 8 pixels and shifts to the right only. If the neighbour ends at 200
            // and the prompt starts at 180, dx is 28; if the prompt starts at 260, the result of
            // -52 becomes 0 and the field keeps its column.
            const int dx = std::max(0, rightOfBefore + 8 - rowLeft);
            MoveFieldRow(field, dx, first->y() - value->y());
        }
    }
}

// ---- lists ----

int TOvzkMut::SelectionIndex(int countField) const
{
    // Gives the slot in m_selections, for example 4 for field 39, or -1 for a field that has no
    // selection list.
    for (int i = 0; i < 5; ++i) {
        if (kCountFields[i] == countField) {
            return i;
        }
    }
    return -1;
}

// Returns a pointer that m_selections still owns. It is null for a field without a list, and it no
// longer holds after ResetSelections, which replaces the tables.
TRcSlTb *TOvzkMut::Selection(int countField) const
{
    const int i = SelectionIndex(countField);
    return i < 0 ? nullptr : m_selections[std::size_t(i)].get();
}

// Replaces the five selection tables with empty ones, so choices made for one record do not carry
// over to the next. It stops at the first table that cannot be opened, leaving that slot empty,
// and callers must not go on to use the selections after false.
bool TOvzkMut::ResetSelections()
{
    const std::vector<os::TSelectionKind> &kinds = os::SelectionKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        m_selections[i].reset();
        bool ok = false;
        auto table = std::make_unique<TRcSlTb>(Venster.data(), ok, kinds[i].tableId);
        if (!ok) {
            return false;
        }
        m_selections[i] = std::move(table);
    }
    return true;
}

namespace {

// The selected keys in key order, each part padded as the source holds it
// and in capitals.
QStringList SelectedKeys(TRcSlTb &selection)
{
    QStringList keys;
    const TKeyFields &own = selection.OwnKey();
    // Index 1 gives the walk its key order, and with it the order in which the keys are handed to
    // WriteSelectionKeys.
    TIndexScope scope(selection, 1);
    for (selection.First(); !selection.Eof(); selection.Next()) {
        QString key;
        // A key is dropped only when its parts are blank without exception; one filled part is
        // enough to keep it.
        bool blank = true;
        // In a TKeyFields the first entry is the number of parts and the field numbers follow from
        // index 1, as in TKeyFields{2, 1, 2}. Hence the loop from 1 up to and including the count.
        for (int k = 1; k <= KeyPartCount(own); ++k) {
            const QString part = selection.GetFieldPadded(own[std::size_t(k)]);
            blank = blank && IsBlank(part);
            key += part.toUpper();
        }
        if (!blank) {
            keys << key;
        }
    }
    return keys;
}

// The key of an OVERZS line split into the parts of the source's key.
std::vector<QString> KeyParts(TRcSlTb &selection, TDbfTb &source, const QString &key)
{
    // The stored key has no separators, so the widths of the source's fields decide the cuts. With
    // widths 4 and 6, "ABCD12" gives "ABCD" and "12" padded with four spaces. A key that ends
    // early gives blank parts, still at full width.
    std::vector<QString> parts;
    const TKeyFields &fields = selection.SourceKey();
    int at = 0;
    for (int k = 1; k <= KeyPartCount(fields); ++k) {
        const int width = source.FieldSize(fields[std::size_t(k)]);
        parts.push_back(key.mid(at, width).leftJustified(width, u' '));
        at += width;
    }
    return parts;
}

// A successful find is not taken as proof: the fields of the record reached are compared with the
// key wanted, ignoring case and trailing spaces, so a neighbouring record does not count as a
// match.
bool SourceHolds(TRcSlTb &selection, TDbfTb &source, const std::vector<QString> &parts)
{
    const TKeyFields &fields = selection.SourceKey();
    TIndexScope scope(source, 1);
    if (!source.FindKeyFields(parts, fields) || source.Eof()) {
        return false;
    }
    for (int k = 1; k <= KeyPartCount(fields); ++k) {
        // The field list counts from 1 and the parts from 0, hence k - 1.
        if (TrimRightSpaces(source.GetFieldPadded(fields[std::size_t(k)])).toUpper() !=
            TrimRightSpaces(parts[std::size_t(k - 1)]).toUpper()) {
            return false;
        }
    }
    return true;
}

} // namespace

// ---- loading, writing, clearing, deleting ----

void TOvzkMut::LoadRecord(TDbfTb &table)
{
    // The base class fills the fields first, since the number in field 1 is needed below to read
    // the selection lines.
    TAlgMut::LoadRecord(table);
    // The tables still hold the choices of the record shown before; adding to them would mix two
    // selections.
    if (!ResetSelections()) {
        ShowGlyphMessage(3, u"Selektie-HulpBestand Niet Geopend !"_s, QStringList(), 0);
        return;
    }
    const QCursor previous = SetHourglassCursor();
    TDbfTb *lines = Tables().GetTable(TableIdOVERZS);
    const QString number = GetFieldText(1);
    const std::vector<os::TSelectionKind> &kinds = os::SelectionKinds();
    for (std::size_t i = 0; lines != nullptr && i < kinds.size(); ++i) {
        TRcSlTb &selection = *m_selections[i];
        TDbfTb *source = Tables().GetTable(kinds[i].tableId);
        if (source == nullptr) {
            continue;
        }
        // A record deleted since the selection was saved drops out here;
        // the count stays as stored until its field is left.
        for (const QString &key : os::ReadSelectionKeys(*lines, number, kinds[i].kind)) {
            const std::vector<QString> parts = KeyParts(selection, *source, key);
            // ToggleSelection would switch off a key that is already selected, so a key that
            // occurs twice in the lines must be skipped the second time.
            if (SourceHolds(selection, *source, parts) && !selection.FindSelection(parts)) {
                selection.ToggleSelection(parts);
            }
        }
    }
    RestoreCursor(previous);
    // These are the values as stored. FieldExit compares the sort codes with them to tell a
    // changed code from one that was merely passed.
    m_remembered = TStrList();
    for (int n = 1; n < Model().RowCount(); ++n) {
        m_remembered.Put(n, GetFieldText(n));
    }
    // The lock belongs to the record, so it is applied after its fields have been loaded; the
    // previous record may have left the fields in the other state.
    ApplyLock(!IsJ(GetFieldText(45)));
    Model().SetModified(false);
}

// Stores the record first and its selection lines after it, under the same number. If no number
// can be had or the record is refused, it returns false before touching the lines.
bool TOvzkMut::WriteRecord()
{
    // The description of field 1 doubles as the mark of a new record: FieldExit puts
    // os::kNewSelection there when the number is not found. The number is then settled at the
    // moment of storing and may differ from the one shown.
    if (GetFieldDescription(1).toUpper().contains(u"NIEUW"_s)) {
        const QString number = NextSequenceNumber(Venster.data(), u"OVERZK"_s, GetFieldText(1), 2);
        if (number.trimmed().isEmpty()) {
            return false;
        }
        SetFieldText(1, number);
    }
    if (!Model().WriteRecord()) {
        return false;
    }
    // Takes the mark of a new record away, so a second save keeps this number instead of asking
    // for another one.
    SetFieldDescription(1, QString());
    // The number may just have changed, so the key is built again from the fields; FieldExit
    // compares against it to decide whether a load is needed.
    TSltlArr key;
    Model().BuildKey(key);
    Model().CurrentKey() = key;
    TDbfTb *lines = Tables().GetTable(TableIdOVERZS);
    const QString number = GetFieldText(1);
    const std::vector<os::TSelectionKind> &kinds = os::SelectionKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // The current choice of each kind is handed over in full, also when it is empty, so that
        // the stored lines can follow a selection from which records were removed.
        os::WriteSelectionKeys(*lines, number, kinds[i].kind, SelectedKeys(*m_selections[i]));
    }
    m_remembered = TStrList();
    for (int n = 1; n < Model().RowCount(); ++n) {
        m_remembered.Put(n, GetFieldText(n));
    }
    Model().SetModified(false);
    return true;
}

// Clearing the fields also has to empty the selection tables and the remembered values, or the
// next record would start with choices that its count fields do not show.
void TOvzkMut::ClearFields(int first, int last)
{
    const QCursor previous = SetHourglassCursor();
    TAlgMut::ClearFields(first, last);
    if (!ResetSelections()) {
        ShowGlyphMessage(3, u"Selektie-HulpBestand Niet Geopend !"_s, QStringList(), 0);
    }
    m_remembered = TStrList();
    RestoreCursor(previous);
}

// The selection lines hang on the number of the record, the first key value, and are removed with
// it; otherwise a later selection with that number would pick them up.
void TOvzkMut::BeforeDelete(std::span<const QString> keyValues, const TKeyFields &)
{
    if (keyValues.empty()) {
        return;
    }
    if (TDbfTb *lines = Tables().GetTable(TableIdOVERZS)) {
        os::DeleteSelectionLines(*lines, keyValues.front());
    }
}

void TOvzkMut::Cancel()
{
    TAlgMut::Cancel();
    // The window may be gone after the base class has cancelled, and field 45 exists only when
    // there are more than 45 rows, row 0 included. The lock is then set again from the value now
    // in the field.
    if (Venster && Model().RowCount() > 45) {
        ApplyLock(!IsJ(GetFieldText(45)));
    }
}

// ---- the lock ----

bool TOvzkMut::Locked() { return Model().IsField(45) && IsJ(GetFieldText(45)); }

// Opens or shuts the fields from 9 upwards. Fields 1, 3 and 4 stay usable so that a locked
// selection can be chosen and run for other dates, and field 45 stays open because it is the way
// to unlock. The count fields are shut through their buttons instead.
void TOvzkMut::ApplyLock(bool editable)
{
    const ColourQuad &windowColours = OpenMode() == 0 ? WindowColours : CalledWindowColours;
    const ColourQuad &fieldColours = OpenMode() == 0 ? FieldColours : CalledFieldColours;
    // Both limits are needed: the first keeps within the model's rows, the second leaves out rows
    // that are not fields of the table.
    for (int field = 9; field < Model().RowCount() && field <= Model().TableFieldCount(); ++field) {
        if (field == 39 || field == 45) {
            continue;
        }
        Model().Row(field).editable = editable;
        if (TMutLabel *value = ValueLabel(field)) {
            // A shut field takes the background of the window and so looks like plain text; the
            // text colour is the same in both states.
            ApplyColours(value, ColourQuad{editable ? fieldColours.background : windowColours.background,
                                           windowColours.text, 0, 0});
            value->update();
        }
    }
    for (int field : kCountFields) {
        if (TItemButton *button = ItemButton(field)) {
            button->setEnabled(editable);
        }
    }
}

// ---- leaving a field ----

void TOvzkMut::Message(const char *text) { ShowGlyphMessage(2, QString::fromUtf8(text), QStringList(), 0); }

// The layout rules in os work on the first three characters of field 24, so callers compare this
// part and not the whole field.
QString TOvzkMut::LayoutCode() { return GetFieldText(24).left(3); }

// Looks a code up and shows its description beside the field; the description is cleared when the
// code is not found in a table of this window. The parts of the key must be the table's fields 1,
// 2 and so on, in that order.
bool TOvzkMut::LookupCode(int field, int tableId, const QStringList &key, int descriptionField)
{
    TDbfTb *table = Tables().GetTable(tableId);
    std::vector<QString> values(key.begin(), key.end());
    // Builds the field list with its count in front: one value gives {1, 1}, two values give {2,
    // 1, 2}.
    TKeyFields fields{std::uint16_t(values.size())};
    for (std::size_t k = 1; k <= values.size(); ++k) {
        fields.push_back(std::uint16_t(k));
    }
    if (table != nullptr) {
        // The window's own copy: found only on an equal key.
        TIndexScope scope(*table, 1);
        bool found = table->FindKeyFields(values, fields) && !table->Eof();
        for (std::size_t k = 0; found && k < values.size(); ++k) {
            found = TrimRightSpaces(table->GetFieldPadded(int(k) + 1)).toUpper() ==
                    TrimRightSpaces(values[k]).toUpper();
        }
        SetFieldDescription(field, found ? TrimRightSpaces(table->GetFieldPadded(descriptionField)) : QString());
        return found;
    }
    // Reached when this window has not opened the table itself; the framework's lookup then fills
    // the description label.
    return LookupDescription(values, fields, tableId, DescriptionLabel(field), descriptionField);
}

// Turns the outcome of a check into the position to go to. Mode 1 aims at the next position;
// otherwise the aim is one past the last, which Save reads as "nothing in the way". With 50
// positions that is 51.
int TOvzkMut::Onward(int position, int mode, bool valid, int field)
{
    if (!valid) {
        // On a save a refused value is wiped with a beep; when merely moving on, the text stays so
        // that it can be corrected.
        if (mode == 2) {
            SetFieldText(field, QString());
            QApplication::beep();
        }
        return Model().PositionOf(field);
    }
    const int target = mode == 1 ? position + 1 : Model().PositionCount() + 1;
    // A blank mandatory field before the target takes precedence over it. The order of kMandatory
    // decides, not the order on the window: with 24 and 26 both blank, the cursor goes to 24.
    for (int required : kMandatory) {
        if (Model().IsField(required) && Model().FieldBlank(required) && Model().PositionOf(required) < target) {
            return Model().PositionOf(required);
        }
    }
    // Passing the last field counts as a change, so that a save asks for confirmation.
    if (mode == 1 && target > Model().PositionCount()) {
        Model().SetModified(true);
    }
    return target;
}

// Checks and normalises the field being left, updates the fields that depend on it, and returns
// the position to enter next. The position of the field itself means refused. The rules between
// layout, dates, order and merging are tested from both sides, so the order of filling in does not
// matter.
int TOvzkMut::FieldExit(int field, int mode)
{
    const int position = Model().PositionOf(field);
    bool valid = true;
    const QString text = GetFieldText(field);
    switch (field) {
    case 1: {
        SetFieldDescription(1, QString());
        // A blank number is replaced by a proposed one, text that is no number is wiped and so
        // refused, and a number is rewritten without its fraction and right-aligned, as the key is
        // stored.
        if (IsBlank(text)) {
            SetFieldText(1, NextSequenceNumber(Venster.data(), u"OVERZK"_s, text, 1));
        } else if (!StartsLikeNumber(text)) {
            SetFieldText(1, QString());
        } else {
            SetFieldText(1, QString::number(qint64(TextToFloat(text))).rightJustified(Table()->FieldSize(1), u' '));
        }
        valid = !Model().FieldBlank(1);
        TSltlArr key;
        if (valid && Model().BuildKey(key)) {
            // There are three outcomes: an unknown number is marked as new, a known one that
            // differs from the current key is loaded, and the current one is left alone so that
            // typed changes survive.
            if (!Model().LocateRecord(key)) {
                SetFieldDescription(1, Text(os::kNewSelection));
                Model().ClearCurrentKey();
            } else if (!CompareKeyValues(key, Model().CurrentKey(), Model().KeyFields())) {
                Model().CurrentKey() = key;
                LoadRecord(*Table());
            }
        }
        break;
    }
    case 3:
    case 4: {
        QString date = text;
        // A blank date becomes today's program date and counts as a change; a date that cannot be
        // read is refused before the year check below.
        if (IsBlank(date)) {
            date = DateToText(Table()->FieldSize(field), QDateToDateTime(ProgramToday()));
            Model().SetModified(true);
            SetFieldText(field, date);
        } else if (!NormalizeDateText(date) ||
                   !DateTimeToQDate(TextToDate(date)).isValid()) {
            valid = false;
            break;
        } else {
            date = DateToText(Table()->FieldSize(field), TextToDate(date));
            SetFieldText(field, date);
        }
        // A two-year layout needs both dates in one calendar year. The other date is the one
        // cleared: leaving field 3 clears 4 and moves on, while leaving 4 clears 3 and goes
        // straight back there, past the mandatory check.
        if (os::IsTwoYearLayout(LayoutCode()) && !os::SameCalendarYear(GetFieldText(3), GetFieldText(4))) {
            Message(os::kCalendarYearMessage);
            if (field == 3) {
                SetFieldText(4, QString());
            } else {
                SetFieldText(3, QString());
                return Model().PositionOf(3);
            }
        }
        break;
    }
    case 5:
    case 6:
    case 7:
    case 8:
    case 39:
        // The number is counted afresh from the selection table, which also corrects a stored
        // count whose records have since been deleted.
        if (TRcSlTb *selection = Selection(field)) {
            SetFieldText(field, QString::number(selection->SelectionCount()).rightJustified(Table()->FieldSize(field), u' '));
        }
        break;
    case 9:
    case 10:
    case 11:
    case 12:
        // Code field f owns the limits f + 4 and f + 8; for field 10 these are 14 and 18. Without
        // a code the limits have no meaning and are cleared.
        SetFieldDescription(field, QString());
        if (IsBlank(text)) {
            SetFieldText(field + 4, QString());
            SetFieldText(field + 8, QString());
            SetFieldDescription(field + 4, QString());
            SetFieldDescription(field + 8, QString());
        } else {
            valid = LookupCode(field, TableIdSRTKM, {text}, 2);
            // The limits belong to the old code, so they are cleared when the code really changed.
            // The new code is remembered, so passing the field again leaves newly typed limits
            // alone.
            if (valid && text != m_remembered.Get(field)) {
                m_remembered.Put(field, text);
                SetFieldText(field + 4, QString());
                SetFieldText(field + 8, QString());
                SetFieldDescription(field + 4, QString());
                SetFieldDescription(field + 8, QString());
            }
        }
        break;
    case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
        if (!IsBlank(text)) {
            // Finds the code that the limit belongs to: both 15 and 19 lead to 11. The value is
            // looked up under that code, so a limit without a code is refused.
            const int codeField = field <= 16 ? field - 4 : field - 8;
            valid = !IsBlank(GetFieldText(codeField)) &&
                    LookupDescription(std::vector<QString>{GetFieldText(codeField), text}, TKeyFields{2, 1, 2},
                                      TableIdSRTKMGW, DescriptionLabel(field), 2);
            if (valid) {
                // The lookup fills the label with the table's description; the value itself is
                // then put there in its place.
                SetFieldDescription(field, TrimRightSpaces(text));
            }
        } else {
            SetFieldDescription(field, QString());
        }
        break;
    case 21:
        if (!IsBlank(text)) {
            // The key is padded to 4 positions for the lookup, so "12" is sought as two spaces and
            // "12".
            valid = LookupCode(field, TableIdFUST, {text.trimmed().rightJustified(4, u' ')}, 2);
        } else {
            SetFieldDescription(field, QString());
        }
        break;
    case 22:
        if (!IsBlank(text)) {
            valid = StartsLikeNumber(text.trimmed());
            if (valid) {
                SetFieldText(22, text.trimmed().rightJustified(Table()->FieldSize(22), u' '));
            }
        }
        break;
    case 23:
        valid = !IsBlank(text) && StartsLikeNumber(text.trimmed());
        break;
    case 24: {
        SetFieldDescription(24, QString());
        const QString layout = text.left(3);
        // The layout just chosen wins over an order set earlier: sorting on date is withdrawn.
        // Field 25 is mandatory, so a save cannot pass until another order is chosen.
        if (GetFieldText(25).left(3) == u"DTM"_s && os::RefusesDateSort(layout)) {
            Message(os::kDateSortMessage);
            SetFieldText(25, QString());
            SetFieldDescription(25, QString());
        }
        // A merge setting that the layout refuses is put back to "N" with a message; the layout
        // itself is still accepted.
        if (os::RefusesRelationMerge(layout) && IsJ(GetFieldText(41))) {
            Message(os::kRelationMergeMessage);
            SetFieldText(41, u"N"_s);
        }
        if (os::RefusesProductMerge(layout) && IsJ(GetFieldText(42))) {
            Message(os::kProductMergeMessage);
            SetFieldText(42, u"N"_s);
        }
        // Here the layout gives way and not the dates: both are filled in and lie in different
        // years, so field 24 is cleared and the cursor stays.
        if (os::IsTwoYearLayout(layout) && !IsBlank(GetFieldText(3)) && !IsBlank(GetFieldText(4)) &&
            !os::SameCalendarYear(GetFieldText(3), GetFieldText(4))) {
            Message(os::kCalendarYearMessage);
            SetFieldText(24, QString());
            valid = false;
            break;
        }
        valid = !IsBlank(text) &&
                LookupDescriptionWhere(std::vector<QString>{Text(os::kLayoutForm), layout}, TKeyFields{2, 1, 2},
                                       TableIdFORMLR, DescriptionLabel(24), 3, Text(os::kLayoutForm), 1);
        break;
    }
    case 25:
        SetFieldDescription(25, QString());
        valid = !IsBlank(text) && LookupCode(25, TableIdKEUZE, {Text(os::kSortOrderList), text}, 3);
        // The same rule as on leaving field 24, seen from the other side: with the layout already
        // chosen, it is the order that is refused.
        if (valid && text.left(3) == u"DTM"_s && os::RefusesDateSort(LayoutCode())) {
            Message(os::kDateSortMessage);
            valid = false;
        }
        break;
    case 26:
    case 27: {
        const QString letter = text.trimmed().toUpper();
        const QString first = field == 26 ? u"A"_s : u"I"_s;
        const QString second = u"V"_s;
        // Both fields accept two letters, compared without regard to case: "A" or "V" for field
        // 26, "I" or "V" for field 27. Other input, a blank included, is wiped and refused.
        if (letter == first) {
            SetFieldDescription(field, field == 26 ? u"Veildatum / Verrekendatum"_s : u"Interne Productcode"_s);
        } else if (letter == second) {
            SetFieldDescription(field, field == 26 ? u"Aanvoerdatum / Afleverdatum"_s : u"VBN Code"_s);
        } else {
            SetFieldText(field, QString());
            SetFieldDescription(field, QString());
            valid = false;
        }
        break;
    }
    case 31:
        if (!IsBlank(text)) {
            valid = StartsLikeNumber(text.trimmed());
            // Blank is allowed and means no number was given, but an explicit zero is refused with
            // its own message.
            if (valid && TextToFloat(text) == 0) {
                Message(os::kNoHeaderLinesMessage);
                valid = false;
            }
        }
        break;
    case 41:
        // The setting is corrected to "N" without refusing the field, so the cursor moves on after
        // the message.
        if (IsJ(text) && os::RefusesRelationMerge(LayoutCode())) {
            Message(os::kRelationMergeMessage);
            SetFieldText(41, u"N"_s);
        }
        break;
    case 42:
        if (IsJ(text) && os::RefusesProductMerge(LayoutCode())) {
            Message(os::kProductMergeMessage);
            SetFieldText(42, u"N"_s);
        }
        break;
    case 45:
        // The lock takes effect on leaving the field, before anything has been stored.
        ApplyLock(!IsJ(text));
        break;
    case 47:
        if (!IsBlank(text)) {
            valid = LookupCode(field, TableIdKWAL, {text}, 2);
        } else {
            SetFieldDescription(field, QString());
        }
        break;
    case 49: {
        const QString letter = text.trimmed().toUpper();
        valid = letter.isEmpty() || letter == u"J"_s || letter == u"N"_s || letter == u"A"_s;
        break;
    }
    case 50:
        if (!IsBlank(text)) {
            // The key is the current company followed by the code padded to 5 positions, so a code
            // is found only within that company.
            valid = LookupDescription(std::vector<QString>{CurrentCompanyNumber, text.trimmed().rightJustified(5, u' ')},
                                      TKeyFields{2, 1, 2}, TableIdBEDRFLOC, DescriptionLabel(50), 3);
        } else {
            SetFieldDescription(field, QString());
        }
        break;
    default:
        break;
    }
    return Onward(position, mode, valid, field);
}

// ---- searches ----

bool TOvzkMut::FieldSearch(int field, int mode)
{
    // In a locked selection a search remains possible for the number and the two dates, the same
    // fields that ApplyLock leaves usable.
    if (Locked() && field != 1 && field != 3 && field != 4) {
        return false;
    }
    // The counts in 5 to 8 are spared because their choices live in the selection tables, which
    // this would not empty.
    if (mode == 1 && !(field >= 5 && field <= 8)) {
        SetFieldText(field, QString());
    }
    TMutLabel *value = ValueLabel(field);
    const QPoint point = value != nullptr ? value->mapToGlobal(QPoint(0, value->height())) : QPoint();
    const QString start = GetFieldText(field).trimmed();
    const quint16 none[5] = {0, 0, 0, 0, 0};
    const quint16 selecting[5] = {0, 0, 1, 0, 0};
    switch (field) {
    case 1:
        // A window opened by another one works on the key it was given, so searching for a
        // different selection is refused there.
        return OpenMode() == 0 && OpenRecordSearch(TableIdOVERZK, point, 1, start, 2, 1);
    case 3:
    case 4: {
        // The choice comes back through a callback, possibly after this object has gone; the
        // QPointer makes such a late answer do nothing.
        QPointer<TOvzkMut> self(this);
        return OpenCalendar(this, point, field, start.isEmpty() ? DateToText(10, QDateToDateTime(ProgramToday())) : start,
                            [self](QObject *sender, TDbfTb *table, int tag, const QString &date, const QString &text) {
                                if (self) {
                                    self->ReceiveChoice(sender, table, tag, date, text);
                                }
                            });
    }
    case 5:
        // The count fields pass their selection table to the selector instead of a start text, so
        // the choice ends up in the table that FieldExit counts and WriteRecord stores.
        return OpenFilteredRecordSelector(TableIdKEUZE, point, Selection(5), 5, QString(), 2, 1, selecting,
                                          Text(os::kSalesMethodList), 1);
    case 6:
        return OpenRecordSelector(TableIdLOCATIE, point, Selection(6), 6, QString(), 1, 1, selecting);
    case 7:
        return OpenRecordSelector(TableIdRELATIE, point, Selection(7), 7, QString(), 1, 1, selecting);
    case 8:
        return OpenRecordSelector(TableIdPROD, point, Selection(8), 8, QString(), 1, 1, selecting);
    case 39:
        return OpenRecordSelector(TableIdTEELT, point, Selection(39), 39, QString(), 1, 1, selecting);
    case 9:
    case 10:
    case 11:
    case 12:
        return OpenRecordSearch(TableIdSRTKM, point, field, start, 1, 1);
    case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: {
        // The list is limited to the values of the sort code that owns the field; a search from
        // field 18 is filtered on the code in field 10.
        const int codeField = field <= 16 ? field - 4 : field - 8;
        return OpenFilteredRecordSearch(TableIdSRTKMGW, point, field, start, 2, 1, none,
                                        GetFieldText(codeField), 1);
    }
    case 21:
        return OpenFilteredRecordSearch(TableIdFUST, point, field, start, 1, 1, none, u"J"_s, 10);
    case 24:
        return OpenFilteredRecordSearch(TableIdFORMLR, point, field, start, 2, 1, none,
                                        Text(os::kLayoutForm), 1);
    case 25:
        return OpenFilteredRecordSearch(TableIdKEUZE, point, field, start, 2, 1, none,
                                        Text(os::kSortOrderList), 1);
    case 47:
        return OpenRecordSearch(TableIdKWAL, point, field, start, 1, 1);
    case 50:
        return OpenFilteredRecordSearch(TableIdBEDRFLOC, point, field, start, 2, 1, none, CurrentCompanyNumber, 1);
    default:
        return false;
    }
}

// Takes the answer of a search or of the calendar. The tag is the field number given when the
// search was opened; a tag that is no field goes to the base class. The value then passes through
// FieldExit as if it had been typed.
void TOvzkMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // The tables behind these fields have a key of two parts, the first being the list, form, sort
    // code or company. The code that belongs in the field is therefore the record's second field,
    // not the whole key text.
    const bool secondField = (field >= 13 && field <= 20) || field == 24 || field == 25 || field == 50;
    if (IsCountField(field)) {
        // The selection table holds the choice; the field shows its count.
    } else if (secondField && table != nullptr) {
        SetFieldText(field, table->GetFieldPadded(2));
    } else {
        SetFieldText(field, keyText);
    }
    Model().SetModified(true);
    // Field 1 is left out because its description carries the mark of a new record, and a count
    // has no single record to describe.
    if (field != 1 && !IsCountField(field)) {
        SetFieldDescription(field, fieldText.trimmed());
    }
    const int next = FieldExit(field, 1);
    // After the last field there is no position to enter, so the cursor stays where the choice was
    // made.
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    } else {
        EnterField(field);
    }
}

// ---- "Verder" ----

void TOvzkMut::Save()
{
    int field = CurrentField() != 0 ? CurrentField() : 1;
    LeaveField(field);
    // Mode 2 checks the current field and looks for blank mandatory fields over the whole form. A
    // result within the positions is a field that still needs attention; one past the last means
    // the form may be stored.
    const int p = FieldExit(field, 2);
    if (p <= Model().PositionCount()) {
        QApplication::beep();
        EnterField(Model().FieldAt(p));
        return;
    }
    // The question is asked only after a change; an untouched selection goes straight on to the
    // overview.
    if (Model().Modified() && ConfirmDataCorrect(Venster.data()) != kChoiceFirst) {
        EnterField(field);
        return;
    }
    const QCursor previous = SetHourglassCursor();
    bool written = false;
    try {
        written = WriteRecord();
    } catch (const std::exception &error) {
        // Another workstation holds a record past the engine's retry: the
        // selection stays as typed.
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, {QString::fromUtf8(error.what())}, 0);
    }
    RestoreCursor(previous);
    // Nothing is started or handed over unless the record was stored, since the overview is given
    // only its number.
    if (!written) {
        EnterField(field);
        return;
    }
    // Read after the write, because WriteRecord may have given a new selection another number.
    const QString number = GetFieldText(1);
    EnterField(1);
    if (OpenMode() != 0) {
        // The caller gets the stored key only while the window that asked for it still exists; the
        // window is closed in either case, and no overview is started.
        if (m_onChosen && Maker) {
            TSltlArr key;
            Model().BuildKey(key);
            QStringList values;
            for (const QString &part : key) {
                values << part;
            }
            m_onChosen(Venster.data(), Table(), values);
        }
        QPointer<TAlgChldVen> window = Venster;
        // This method runs as part of the window that is to close, so the close waits until
        // control is back in the event loop.
        QTimer::singleShot(0, window.data(), [window] {
            if (window) {
                window->close();
            }
        });
    }
    StartOverview(number);
}

// Starts the overview for a stored selection, passing its number together with this window, its
// title and a top position.
void TOvzkMut::StartOverview(const QString &number)
{
    QWidget *main = Eignr.data();
    int top = -1;
    if (Venster) {
        // A child window sits inside a frame, and it is the frame that has the place on the main
        // window. The overview opens 20 pixels lower: a frame at 60 gives 80. Without a window top
        // stays -1.
        const QWidget *frame = Venster->parentWidget() != nullptr ? Venster->parentWidget() : Venster.data();
        top = frame->y() + 20;
    }
    TAlgChldVen *window =
        StartRevenueOverview(main, number, Venster.data(), Venster ? Venster->windowTitle() : QString(), top);
    // A failed start keeps the reference to an overview started earlier.
    if (window != nullptr) {
        m_overview = window;
    }
}

// Must have run before a window is asked for under the name "TOvzkMut". The registered function
// passes the request on to the constructor, with request.kind as the word for the caption.
void BindOverviewSelectionWindowClass()
{
    BindEditClass(u"TOvzkMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TOvzkMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
}
