/*
 * Runs an entry form for a per-square-metre report: the user gives a location range, a week range
 * and, depending on the kind, either a kind code with its options or selections of crops and
 * products. Build opens the table, lays out the fields and fills in the defaults; from then on
 * FieldExit judges each field, both when a chooser hands back a value and when Save goes through
 * the whole form. Save fills blank required fields, checks every open position, stores the answers
 * and only then starts the report. The crop and product selections are made on first use and
 * belong to the form, which lends them to the report job.
 */
#include "reports/analysis/ui/per_m2_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "masters/system_settings.h"
#include "reports/analysis/per_m2_selection.h"
#include "reports/print/crop_yield_reports.h"
#include "windows/ui/child_window.h"
#include "windows/ui/date_chooser.h"

#include <QApplication>
#include <QDate>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLocationFrom = 1;
constexpr int kLocationTo = 2;
constexpr int kWeekFrom = 3;
constexpr int kWeekTo = 4;
constexpr int kLocationArea = 5;
constexpr int kKind = 6;
constexpr int kPerDate = 7;
constexpr int kCrops = 8;
constexpr int kFirstSortValue = 9;
constexpr int kLastSortValue = 16;
constexpr int kProducts = 17;

// Gives the bottom left corner of the label in screen coordinates, where the choosers open.
// Without a label it gives the point 0,0.
QPoint BelowLabel(QWidget *label) { return label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint(); }

} // namespace

// Any kind other than 2 is treated as 1, so the rest of the code only has to tell these two apart.
TOvztmMut::TOvztmMut(
    TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int kind, const QString &caption)
    : TAlgMut(owner)
    , m_kind(kind == 2 ? 2 : 1)
{
    // A constructor cannot return a failure, so a form that could not be built closes its window
    // instead.
    if (!Build(maker, top, left, tableId, caption) && Venster) {
        Venster->close();
    }
}

TOvztmMut::~TOvztmMut()
{
    // Either pointer can still be empty, as a selection exists only once Selection has made it.
    for (std::unique_ptr<TRcSlTb> *selection : { &m_crops, &m_products }) {
        if (*selection) {
            (*selection)->Close();
            selection->reset();
        }
    }
}

// Stops at the first step that fails and returns false, upon which the constructor closes the
// window. Default texts are set only after the fields have been laid out.
bool TOvztmMut::Build(QWidget *maker, int top, int left, int tableId, const QString &caption)
{
    if (!OpenTables({ TTableSpec(TableIdOVZTM2) }) || Tables().GetTable(TableIdOVZTM2) == nullptr) {
        return false;
    }
    SetMainFields(PerM2MainFields(m_kind));
    if (m_kind == 2) {
        SetRightColumnFields(PerM2RightColumnFields(m_kind));
    }
    if (!Initialise(maker, tableId, 0, caption, 1, TOnChosen(), false)) {
        return false;
    }
    SetDescriptionWidth(kLocationFrom, 30);
    if (m_kind == 1) {
        SetDescriptionWidth(kKind, 40);
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    AddSearchButtons({ kLocationFrom, kLocationTo, kWeekFrom, kWeekTo });
    if (SaveButton() != nullptr) {
        SaveButton()->setText(u"Verder"_s);
    }
    SetFieldText(kWeekFrom, PerM2DefaultWeek());
    SetFieldText(kWeekTo, PerM2DefaultWeek());
    if (m_kind == 1) {
        SetFieldText(kLocationArea, u"J"_s);
        const QString kind = GetOverviewSelectionKind(nullptr).trimmed().toUpper();
        // Only T and P are taken over from the earlier choice; any other answer, an empty one
        // included, becomes K.
        SetFieldText(kKind, kind == QLatin1String("T") || kind == QLatin1String("P") ? kind : u"K"_s);
        SetFieldHint(kKind, QString::fromUtf8(kPerM2KindHint));
        SetFieldText(kPerDate, u"N"_s);
        // The kind decides whether field 5 is open, as leaving field 6 would.
        const TPerM2Kind rule = PerM2KindExit(GetFieldText(kKind));
        SetLocationAreaOpen(rule.field5Open);
        SetFieldText(kLocationArea, rule.field5Open ? u"N"_s : u"J"_s);
    } else {
        AddItemButtons({ kCrops, kProducts }, { u"Selecteer"_s, u"Selecteer"_s });
        // Nothing has been selected yet, so both fields start with the text for a count of 0, cut
        // to what the table field can hold.
        for (int field : { kCrops, kProducts }) {
            SetFieldText(field, PerM2SelectionText(0, Table()->FieldSize(field)));
            SetFieldHint(field, QString::fromUtf8(kPerM2AllHint));
        }
    }
    EnterField(Model().FieldAt(1));
    return true;
}

// Keeps the flag and the look of field 5 together. EnterField and Save go by the flag, so a change
// to the label alone would still let the cursor in.
void TOvztmMut::SetLocationAreaOpen(bool open)
{
    m_field5Open = open;
    if (TMutLabel *label = ValueLabel(kLocationArea)) {
        // Closed, the field shows as a read-only field and takes no clicks.
        label->setEnabled(open);
    }
}

// Steers the cursor past field 5 while that is closed. The base class is called directly with the
// replacement field, so the detour is not tested again.
void TOvztmMut::EnterField(int field)
{
    if (m_kind == 1 && field == kLocationArea && !m_field5Open) {
        // Coming back from field 7 the cursor goes on up to the kind.
        TAlgMut::EnterField(CurrentField() == kPerDate ? kKind : kPerDate);
        return;
    }
    TAlgMut::EnterField(field);
}

// Checks and tidies the field being left and returns the position to go to. A refused field offers
// its own position, an accepted one the next, and NextPosition makes the final choice from that,
// the mode and the list of required fields.
int TOvztmMut::FieldExit(int field, int mode)
{
    bool valid = true;
    int next = Model().PositionOf(field) + 1;
    const QString text = GetFieldText(field);
    switch (field) {
    case kLocationFrom:
    case kLocationTo:
        valid = PerM2LocationCodeValid(text);
        break;
    case kWeekFrom:
    case kWeekTo: {
        const QString week = PerM2YearWeek(text);
        valid = !week.isEmpty();
        if (valid) {
            // The text is put back in the form PerM2YearWeek gives it, so what is stored is the
            // converted week and not what was typed.
            SetFieldText(field, week);
        }
        break;
    }
    case kLocationArea:
        if (IsBlank(text)) {
            SetFieldText(field, u"N"_s);
        }
        break;
    case kKind: {
        const TPerM2Kind rule = PerM2KindExit(text);
        valid = rule.valid;
        if (!valid) {
            // A refused kind leaves the kind text and field 5 as they were.
            ShowGlyphMessage(2, QString::fromUtf8(kPerM2KindRefused), QStringList(), 0);
            break;
        }
        SetFieldText(kKind, rule.kind);
        SetFieldText(kLocationArea, rule.field5);
        SetLocationAreaOpen(rule.field5Open);
        // With field 5 closed the cursor goes straight from the kind to field 7.
        next = Model().PositionOf(rule.field5Open ? kLocationArea : kPerDate);
        break;
    }
    case kCrops:
    case kProducts: {
        TRcSlTb *selection = field == kCrops ? m_crops.get() : m_products.get();
        // The text is always rebuilt from the selection, so anything typed here is replaced. A
        // selection that was never made counts as 0.
        SetFieldText(field,
            PerM2SelectionText(selection != nullptr ? selection->SelectionCount() : 0, Table()->FieldSize(field)));
        break;
    }
    default:
        // Fields 9 to 16 share one rule; a field with no case of its own outside that range, such
        // as 7, is accepted unchanged.
        if (field >= kFirstSortValue && field <= kLastSortValue) {
            SetFieldText(field, PerM2SortValue(text, Table()->FieldSize(field)));
        }
        break;
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { kWeekFrom, kWeekTo, kKind, kLocationArea }, valid ? next : position);
}

// Makes the selection on first request and returns the same one afterwards. The form keeps
// ownership, so callers must not delete it. A failed attempt is not kept: the caller gets null and
// the next call tries again.
TRcSlTb *TOvztmMut::Selection(int field)
{
    std::unique_ptr<TRcSlTb> &selection = field == kCrops ? m_crops : m_products;
    if (!selection) {
        bool ok = false;
        auto made = std::make_unique<TRcSlTb>(this, ok, field == kCrops ? TableIdTEELT : TableIdPROD);
        if (!ok) {
            return nullptr;
        }
        selection = std::move(made);
    }
    return selection.get();
}

bool TOvztmMut::FieldSearch(int field, int mode)
{
    const QPoint point = BelowLabel(ValueLabel(field));
    switch (field) {
    case kLocationFrom:
    case kLocationTo: {
        // The company number is brought to exactly three characters: "7" becomes "7" with two
        // spaces, and "1234" is cut to "123".
        const QString company = CurrentCompanyNumber.trimmed().leftJustified(3, QLatin1Char(' '), true);
        return OpenFilteredRecordSearch(TableIdBEDRFLOC, point, field, GetFieldText(field).trimmed(), 2, 1, {},
            company, 1);
    }
    case kWeekFrom:
    case kWeekTo: {
        // The calendar opens at the start of the week in the field, or at the program's date when
        // that week yields no date.
        QString start = WeekStartDateText(GetFieldText(field), 10).trimmed();
        if (start.isEmpty()) {
            start = ProgramToday().toString(u"dd-MM-yyyy"_s);
        }
        // The calendar may answer after this form is gone; the guarded pointer is then null and
        // the answer is dropped.
        QPointer<TOvztmMut> self(this);
        return OpenCalendar(this, point, field, start,
            [self](QObject *sender, TDbfTb *table, int tag, const QString &date, const QString &text) {
                if (self) {
                    self->ReceiveChoice(sender, table, tag, date, text);
                }
            });
    }
    case kCrops:
    case kProducts: {
        TRcSlTb *selection = Selection(field);
        if (selection == nullptr) {
            return false;
        }
        return OpenRecordSelector(field == kCrops ? TableIdTEELT : TableIdPROD, point, selection, field, QString(), 1,
            1, {});
    }
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

// The tag carries the field number for which the chooser was opened; a tag that is no field goes
// to the base class. After filling the field it goes through FieldExit as if the user had left it,
// so a chosen value meets the same checks as a typed one.
void TOvztmMut::ReceiveChoice(
    QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    if ((field == kLocationFrom || field == kLocationTo) && table != nullptr) {
        SetFieldText(field, table->GetFieldText(2).trimmed());
    } else if (field == kWeekFrom || field == kWeekTo) {
        SetFieldText(field, PerM2YearWeek(keyText));
    }
    // Fields 8 and 17 show their selection's count when they are left.
    Model().SetModified(true);
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

QStringList TOvztmMut::FieldTexts()
{
    // The empty first entry makes the index equal to the field number, so entry 3 is field 3.
    QStringList texts { QString() };
    for (int field = 1; field <= Model().TableFieldCount(); ++field) {
        texts << GetFieldText(field);
    }
    return texts;
}

// Always returns true; Save learns of a failed write only through an exception.
bool TOvztmMut::WriteRecord()
{
    StorePerM2Selection(*Table(), FieldTexts());
    return true;
}

void TOvztmMut::Save()
{
    if (CurrentField() != 0) {
        LeaveField(CurrentField());
    }
    // Every field's check also tests that the required fields (3, 4, 6, 5)
    // are filled, the first field's already; their own checks fill a blank
    // one (the working date's week, "K", "N"), so that is done first, or a
    // week left blank would refuse the save instead of becoming this week.
    for (int field : { kWeekFrom, kWeekTo }) {
        if (IsBlank(GetFieldText(field))) {
            SetFieldText(field, PerM2YearWeek(QString()));
        }
    }
    if (m_kind == 1 && IsBlank(GetFieldText(kKind))) {
        const TPerM2Kind rule = PerM2KindExit(QString());
        SetFieldText(kKind, rule.kind);
        SetFieldText(kLocationArea, rule.field5);
        SetLocationAreaOpen(rule.field5Open);
    }
    if (m_kind == 1 && IsBlank(GetFieldText(kLocationArea))) {
        SetFieldText(kLocationArea, u"N"_s);
    }
    const int last = Model().PositionCount();
    for (int position = 1; position <= last; ++position) {
        const int field = Model().FieldAt(position);
        // A closed field 5 cannot take the cursor, so it is not checked here; its value follows
        // from the kind.
        if (m_kind == 1 && field == kLocationArea && !m_field5Open) {
            continue;
        }
        const int next = FieldExit(field, 2);
        // In mode 2 a result within the form counts as a refusal and is where the cursor goes;
        // only a position past the last lets the loop continue.
        if (next <= last) {
            QApplication::beep();
            EnterField(Model().FieldAt(next));
            return;
        }
    }
    try {
        WriteRecord();
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, QStringList { QString::fromUtf8(error.what()) },
            0);
        EnterField(Model().FieldAt(1));
        return;
    }
    // Reached only after a write without an exception, so after a failed one the form still counts
    // as changed.
    Model().SetModified(false);
    EnterField(Model().FieldAt(1));
    if (!StartPerM2Report()) {
        EnterField(Model().FieldAt(1));
    }
}

bool TOvztmMut::StartPerM2Report()
{
    // One report window at a time: while it is open, a further save stores the answers but only
    // brings that window to the front.
    if (m_reportWindow) {
        m_reportWindow->raise();
        m_reportWindow->activateWindow();
        return true;
    }
    const QStringList answers = FieldTexts();
    QWidget *owner = Venster ? Venster->OwnerWindow() : nullptr;
    QPointer<TAlgChldVen> window;
    try {
        window = new TAlgChldVen(owner);
        const QString caption = Venster ? Venster->windowTitle() : QString();
        TDrukAlgemeen *job = nullptr;
        if (m_kind == 1) {
            job = new TDrukOpbrTltM2(window, Venster.data(), 0, caption, answers, 1);
        } else {
            TRcSlTb *crops = Selection(kCrops);
            TRcSlTb *products = Selection(kProducts);
            if (crops == nullptr || products == nullptr) {
                delete window.data();
                return false;
            }
            // Products come before crops in this call. Both have the same type, so the compiler
            // would not notice a swap.
            job = new TDrukOpbrTltM2WeekTot(window, Venster.data(), 0, caption, answers, products, crops, 1);
        }
        window->Werker = job;
        // The window can disappear while the job starts, hence the second test on the guarded
        // pointer.
        if (!job->Start() || !window) {
            return false;
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Het overzicht kon niet worden gemaakt"_s, QStringList { QString::fromUtf8(error.what()) },
            0);
        // If making the window itself failed the pointer is still null, and deleting null does
        // nothing.
        delete window.data();
        return false;
    }
    // Remembered only after a successful start, so a failed attempt does not block the next one.
    m_reportWindow = window;
    return true;
}
