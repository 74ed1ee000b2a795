/*
 * Enters, looks up and saves a trip by its date key and number, and also holds the order search
 * with lines and the week job of the standard trips. Control runs through FieldExit: the date or
 * the weekday sets the date key, then the number locates the trip and LoadRecord takes it in.
 * ReceiveChoice sends a searched record along the same path. The loaded date key and number are
 * the shared state: they tell whether the values on screen still mean the loaded trip, and they
 * are empty when no stored trip is loaded.
 */
#include "logistics/ui/trip_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "logistics/transport_means.h"
#include "logistics/trip_records.h"
#include "masters/relation.h"
#include "orders/trips.h"
#include "orders/ui/order_line_tabs.h"
#include "windows/search_rows.h"
#include "windows/ui/busy_workers.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/search_worker.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QCursor>

using namespace Qt::StringLiterals;

namespace {

namespace t = trip_fields;
namespace rf = trip_record_fields;

} // namespace

// A constructor cannot answer a failure, so Build does the work and its false closes the window
// here.
TRitMut::TRitMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                 const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

bool TRitMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                    const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    // Every kind word but 2 means ordinary trips, so 0 and 5 both give kind 1.
    m_kind = kindWord == 2 ? 2 : 1;
    if (!OpenTables({ TTableSpec(TableIdRIT), TTableSpec(TableIdKEUZE), TTableSpec(TableIdORDER),
                      TTableSpec(TableIdORDREG), TTableSpec(TableIdRELATIE), TTableSpec(TableIdTRNSPM) })
        || Tables().GetTable(TableIdRIT) == nullptr) {
        return false;
    }
    // The kinds differ in how the date is entered: kind 1 has the date text and the lots tab, kind
    // 2 has the weekday instead and no tab.
    if (m_kind == 1) {
        SetMainFields({ rf::kSearchAll, t::kDateText, t::kNumber, t::kDeparture, t::kCarrier, t::kTransportMeans,
                        t::kMaximum, t::kLimitCheck });
        AddTableTab(u"Partijen"_s, rf::kLots, TblCtrlClass<TRitOrdRTbl>(), 10);
    } else {
        SetMainFields({ rf::kSearchAll, rf::kWeekday, t::kNumber, t::kDeparture, t::kCarrier, t::kTransportMeans,
                        t::kMaximum, t::kLimitCheck });
    }
    // Date key and number together name the locked trip; a key with fewer than two parts gives an
    // empty item.
    Model().SetLockItemMaker([](std::span<const QString> key) {
        return key.size() >= 2 ? TripLockItem(key[0], key[1]) : QString();
    });
    // Trips are saved here, never deleted: the framework's save kind.
    if (!Initialise(maker, tableId, openMode, caption, 1, std::move(onChosen), true)) {
        return false;
    }
    SetMayDelete(false);
    // Each kind lacks one of these fields, kind 1 the weekday and kind 2 the date text, so only a
    // field with a position gets the width.
    for (int field : { t::kDateText, t::kNumber, t::kCarrier, t::kTransportMeans, rf::kWeekday }) {
        if (Model().PositionOf(field) > 0) {
            SetDescriptionWidth(field, 30);
        }
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    AddItemButtons({ rf::kSearchAll }, { u"Zoek alle ritten"_s });
    // Opened on a given trip. The key parts are padded to the field widths because numbers are
    // compared right-aligned: "7" in a field of width 3 becomes "  7". When the key is not found
    // no record is loaded. The number gets no search button here, since the key values already
    // chose the trip.
    if (openMode != 0 && !keyValues.isEmpty()) {
        Venster->setWindowTitle(MakeCaption(tableId, 1));
        TSltlArr key;
        key[0] = keyValues.value(0).leftJustified(Table()->FieldSize(t::kDate), QLatin1Char(' '), true);
        key[1] = keyValues.value(1).trimmed().rightJustified(Table()->FieldSize(t::kNumber), QLatin1Char(' '), true);
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
        AddSearchButtons({ t::kCarrier, t::kTransportMeans });
    } else {
        AddSearchButtons({ t::kNumber, t::kCarrier, t::kTransportMeans });
        if (m_kind == 2) {
            AddSearchButtons({ rf::kWeekday });
        }
    }
    EnterField(FirstField());
    return true;
}

// Null for the standard trips, which have no such tab, so callers must test the result.
TRitOrdRTbl *TRitMut::Lots() const { return dynamic_cast<TRitOrdRTbl *>(EmbeddedTable(rf::kLots)); }

QString TRitMut::DateKey() const
{
    return const_cast<TRitMut *>(this)->GetFieldText(t::kDate);
}

// Compares trimmed, so a padded "  7" and a typed "7" are the same number. With nothing loaded,
// any date or number that is not blank counts as different.
bool TRitMut::DifferentFromLoaded(const QString &dateKey, const QString &number) const
{
    return dateKey.trimmed() != m_loadedDateKey.trimmed() || number.trimmed() != m_loadedNumber.trimmed();
}

// Leaves the date and number alone but forgets the loaded trip. A caller that still has to compare
// with that trip must call DifferentFromLoaded before this.
void TRitMut::ClearTripFields()
{
    // The weekday belongs to the date (and is the standard trip's key).
    const QString weekday = GetFieldText(rf::kWeekday);
    ClearFields(t::kDeparture, Model().RowCount() - 1);
    SetFieldText(rf::kWeekday, weekday);
    for (int field : { t::kCarrier, t::kTransportMeans }) {
        SetFieldDescription(field, QString());
    }
    m_loadedDateKey.clear();
    m_loadedNumber.clear();
}

// Emptying the number's description also removes a "(nieuwe rit)" left by an earlier new number.
void TRitMut::ShowNames()
{
    if (m_kind == 1) {
        SetFieldDescription(t::kDateText, DayNameText(GetFieldText(t::kDateText)));
    }
    SetFieldDescription(t::kCarrier, GetRelationName(Tables().GetTable(TableIdRELATIE), GetFieldText(t::kCarrier)));
    SetFieldDescription(t::kNumber, QString());
}

void TRitMut::LoadRecord(TDbfTb &table)
{
    TRitOrdRTbl *lots = Lots();
    // Unsaved lots may refuse to be left; the window then keeps what it shows and the new record
    // is not taken in.
    if (lots != nullptr && lots->Modified && !lots->MayLeave()) {
        return;
    }
    // Read before the base class loads, because a refused trip ends with an empty key and the date
    // fields must then be put back.
    const QString dateKey = GetFieldText(t::kDate);
    const QString dateText = GetFieldText(t::kDateText);
    const QString weekday = GetFieldText(rf::kWeekday);
    TAlgMut::LoadRecord(table);
    if (Model().CurrentKey()[0].trimmed().isEmpty()) {
        // Held by another workstation: the date stays, the number is refused.
        SetFieldText(t::kDate, dateKey);
        SetFieldText(t::kDateText, dateText);
        SetFieldText(rf::kWeekday, weekday);
        // With the loaded key empty the next number counts as different, so FieldExit loads again
        // instead of taking the trip as already shown.
        m_loadedDateKey.clear();
        m_loadedNumber.clear();
        return;
    }
    m_loadedDateKey = GetFieldText(t::kDate);
    m_loadedNumber = GetFieldText(t::kNumber);
    ShowNames();
}

// Checks the field being left, fills the fields that follow from it and answers the position to go
// to. A case that finds its value wrong clears valid, and the cursor then stays on the same field.
int TRitMut::FieldExit(int field, int mode)
{
    QString text = GetFieldText(field);
    bool valid = true;
    const int position = Model().PositionOf(field);
    int next = position + 1;
    TDbfTb *rit = Table();
    switch (field) {
    case t::kDateText: {
        // A blank date means today.
        if (IsBlank(text)) {
            text = DateToText(rit->FieldSize(t::kDateText), QDateToDateTime(ProgramToday()));
        }
        const TDateTime date = TextToDate(text);
        if (IsNoDate(date)) {
            valid = false;
            break;
        }
        text = DateToText(rit->FieldSize(t::kDateText), date);
        SetFieldText(t::kDateText, text);
        SetFieldDescription(t::kDateText, DayNameText(text));
        const QDate day = DateTimeToQDate(date);
        SetFieldText(t::kDate, DateToYmd(date));
        SetFieldText(rf::kWeekday, TripWeekdayCode(day.dayOfWeek()));
        // Another date lets go of a loaded trip. The locks and the current key go together with
        // the fields, or the old trip would stay held while the window shows nothing of it. Typing
        // the same date again keeps the trip.
        if (!m_loadedDateKey.isEmpty() && DifferentFromLoaded(DateKey(), GetFieldText(t::kNumber))) {
            Model().ReleaseAllLocks();
            Model().ClearCurrentKey();
            SetFieldText(t::kNumber, QString());
            ClearTripFields();
        }
        break;
    }
    case rf::kWeekday: {
        QString description;
        const int day = TripWeekdayOfCode(text);
        // The code must be known to TripWeekdayOfCode and also stand in the choice list; if either
        // fails the field is emptied and the date key is not touched.
        valid = day > 0 && FindChoiceCode(u"WEEKDAG "_s, text, description);
        SetFieldDescription(rf::kWeekday, description);
        if (!valid) {
            SetFieldText(rf::kWeekday, QString());
            break;
        }
        // A standard trip is kept per weekday, so its date key is derived from the day number and
        // not from a calendar date.
        SetFieldText(t::kDate, StandardTripDateKey(day));
        break;
    }
    case t::kNumber: {
        // A blank number asks for the next one of the date. That needs a date key, so a blank one
        // is first set to today, with the date text and weekday to match.
        if (IsBlank(text)) {
            QString dateKey = DateKey();
            if (IsBlank(dateKey)) {
                dateKey = ProgramToday().toString(QStringLiteral("yyyyMMdd"));
                SetFieldText(t::kDate, dateKey);
                SetFieldText(t::kDateText, YmdToDateText(dateKey, rit->FieldSize(t::kDateText)));
                SetFieldText(rf::kWeekday, TripWeekdayCode(QDate::fromString(dateKey, QStringLiteral("yyyyMMdd")).dayOfWeek()));
            }
            text = NextTripNumber(rit, dateKey);
        } else {
            text = text.trimmed().rightJustified(rit->FieldSize(t::kNumber), QLatin1Char(' '), true);
        }
        SetFieldText(t::kNumber, text);
        // Taken before ClearTripFields, which empties the loaded key; afterwards the comparison
        // would give "different" even for the same trip.
        const bool other = DifferentFromLoaded(DateKey(), text);
        if (other && !m_loadedDateKey.isEmpty()) {
            Model().ReleaseAllLocks();
            Model().ClearCurrentKey();
            ClearTripFields();
        }
        TSltlArr key;
        key[0] = DateKey();
        key[1] = text;
        if (Model().LocateRecord(key)) {
            // The trip already on screen is not loaded again, so leaving the number unchanged
            // keeps the edits made so far.
            if (other) {
                LoadRecord(*Table());
                // LoadRecord answers nothing; an empty current key is the sign that the trip was
                // refused. The number is then emptied and the cursor stays.
                valid = !Model().CurrentKey()[0].trimmed().isEmpty();
                if (!valid) {
                    SetFieldText(t::kNumber, QString());
                }
            }
        } else {
            // An unknown number starts a new trip. The current key is cleared so that no earlier
            // record counts as the one being edited, and the limit check stays "N" until a maximum
            // turns it on.
            Model().ClearCurrentKey();
            SetFieldDescription(t::kNumber, u"(nieuwe rit)"_s);
            ClearTripFields();
            SetFieldText(t::kLimitCheck, u"N"_s);
        }
        break;
    }
    case t::kDeparture:
        // A blank departure becomes the present time, such as "9:05", and passes through the same
        // normalising as typed text.
        if (IsBlank(text)) {
            text = ProgramNow().toString(QStringLiteral("H:mm"));
        }
        SetFieldText(t::kDeparture, NormalizeTimeText(text));
        break;
    case t::kCarrier:
        // Only a relation that counts as a carrier is accepted; any other number is emptied
        // together with its name.
        valid = IsCarrierRelation(Tables().GetTable(TableIdRELATIE), text);
        SetFieldDescription(t::kCarrier, valid ? GetRelationName(Tables().GetTable(TableIdRELATIE), text) : QString());
        if (!valid) {
            SetFieldText(t::kCarrier, QString());
        }
        break;
    case t::kTransportMeans: {
        SetFieldDescription(t::kTransportMeans, QString());
        // The transport means is optional: blank is valid and leaves the maximum and limit check
        // as they were.
        if (IsBlank(text)) {
            break;
        }
        TDbfTb *means = Tables().GetTable(TableIdTRNSPM);
        valid = TransportMeansExists(means, text);
        if (!valid) {
            SetFieldText(t::kTransportMeans, QString());
            break;
        }
        // Reads the current record of the table, so it relies on the lookup just done by
        // TransportMeansExists.
        if (means != nullptr && means->FieldCount() >= transport_means_fields::kCarrier) {
            SetFieldDescription(t::kTransportMeans, TrimRightSpaces(means->GetFieldPadded(transport_means_fields::kCarrier)));
        }
        const QString capacity = GetTransportMeansCapacity(means, text);
        SetFieldText(t::kMaximum, capacity);
        // The capacity becomes the trip's maximum, replacing a typed one. A capacity of 40
        // switches the limit check to "J"; 0 gives "N".
        SetFieldText(t::kLimitCheck, TextToFloat(capacity) > 0 ? u"J"_s : u"N"_s);
        break;
    }
    // A typed maximum overrules the capacity and sets the limit check by the same rule. Text that
    // is no number is refused but left in the field to be corrected.
    case t::kMaximum:
        if (IsBlank(text)) {
            SetFieldText(t::kLimitCheck, u"N"_s);
        } else if (StartsLikeNumber(text)) {
            SetFieldText(t::kLimitCheck, TextToFloat(text) > 0 ? u"J"_s : u"N"_s);
        } else {
            valid = false;
        }
        break;
    case rf::kSearchAll:
        // For ordinary trips the cursor jumps from the search field straight to the departure,
        // past date and number.
        if (m_kind == 1) {
            next = Model().PositionOf(t::kDeparture);
        }
        break;
    default:
        break;
    }
    if (!valid) {
        next = position;
    }
    return NextPosition(field, mode, valid, { t::kCarrier }, next);
}

// Opens the search list that belongs to the field, just below its value. The field number goes
// along as the tag, by which ReceiveChoice knows where the choice belongs.
bool TRitMut::FieldSearch(int field, int mode)
{
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    const QString text = GetFieldText(field).trimmed();
    const quint16 none[5] = { 0, 0, 0, 0, 0 };
    switch (field) {
    case t::kNumber:
        // Numbers are searched within the entered date key only, and only in open mode 0; in other
        // modes the answer is false.
        return OpenMode() == 0
            && OpenFilteredRecordSearch(TableIdRIT, point, t::kNumber, text, t::kDeparture, m_kind == 2 ? 4 : 1, none,
                DateKey(), t::kDate);
    case t::kCarrier:
        // The typed text picks the index: "12" searches on index 1, "Trans" on index 14.
        return OpenFilteredRecordSearch(TableIdRELATIE, point, t::kCarrier, text, 3, StartsLikeNumber(text) ? 1 : 14,
            none, u"J"_s, 33);
    case t::kTransportMeans: {
        // The list is limited to the means of the entered carrier, whose number is padded to six
        // places to match: "123" becomes "   123".
        const QString carrier = GetFieldText(t::kCarrier).trimmed().rightJustified(6, QLatin1Char(' '));
        return OpenFilteredRecordSearch(TableIdTRNSPM, point, t::kTransportMeans, text, 2, 2, none, carrier, 3);
    }
    case rf::kSearchAll:
        // The standard flag, which WriteRecord sets, keeps the two kinds apart: each window finds
        // only its own trips.
        return OpenFilteredRecordSearch(TableIdRIT, point, rf::kSearchAll, text, t::kDeparture, m_kind == 2 ? 6 : 3,
            none, m_kind == 2 ? u"J"_s : u"N"_s, rf::kStandardFlag);
    case rf::kWeekday:
        return OpenFilteredRecordSearch(TableIdKEUZE, point, rf::kWeekday, text, 3, 1, none, u"WEEKDAG "_s, 1);
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

// Takes over a choice and then leaves the field as if it had been typed, so the checks and the
// loading in FieldExit apply to it too. A tag that is no field of this window goes to the base
// class.
void TRitMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                            const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    int exitField = field;
    // Both trip searches end as an exit of the number. The date key must be filled first, because
    // that exit locates the trip by date key and number.
    if ((field == t::kNumber || field == rf::kSearchAll) && table != nullptr) {
        SetFieldText(t::kDate, table->GetFieldPadded(t::kDate));
        SetFieldText(t::kNumber, table->GetFieldPadded(t::kNumber));
        SetFieldText(t::kDateText, table->GetFieldPadded(t::kDateText));
        SetFieldText(rf::kWeekday, table->GetFieldPadded(rf::kWeekday));
        exitField = t::kNumber;
    } else if (field == rf::kWeekday && table != nullptr) {
        SetFieldText(field, table->GetFieldPadded(2));
    } else {
        SetFieldText(field, keyText);
        SetFieldDescription(field, TrimRightSpaces(fieldText));
    }
    Model().SetModified(true);
    const int next = FieldExit(exitField, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

// Sets the load and standard flag before the base class writes, so that they are stored with the
// record. A lots total of 12.5 is written as "12.50".
bool TRitMut::WriteRecord()
{
    TDbfTb *rit = Table();
    const double load = m_kind == 1 && Lots() != nullptr ? Lots()->GetTotalCarts() : 0.0;
    SetFieldText(t::kLoad, FormatFixed(load, rit->FieldSize(t::kLoad), 2));
    SetFieldText(rf::kStandardFlag, m_kind == 2 ? u"J"_s : u"N"_s);
    if (!TAlgMut::WriteRecord()) {
        return false;
    }
    // Forgotten only after a successful write; after a failure the window still counts the trip as
    // loaded.
    m_loadedDateKey.clear();
    m_loadedNumber.clear();
    return true;
}

// The base class's Save gives no result here, so blank fields are taken as the sign that the trip
// was stored. Otherwise the locks stay with the trip on screen.
void TRitMut::Save()
{
    TAlgMut::Save();
    if (Model().AllFieldsBlank()) {
        // Saved: the locks of the trip go, the next trip starts at the date.
        Model().ReleaseAllLocks();
        if (OpenMode() == 0 && Model().IsPosition(Model().PositionOf(FirstField()))) {
            EnterField(FirstField());
        }
    }
}

// Builds the two lists separately and then couples them; the window becomes the Helper only when
// both exist and are coupled. The lower list has an empty choice callback, so only the order list
// reports a choice.
bool OpenOrderSearchWithLines(TAlgWrkr &orderWindow, QPoint screenPoint, int tag, const QString &startText,
                              int returnField, int indexNr, std::span<const QString> keyValues,
                              const QString &filterValue, int filterField)
{
    QWidget *owner = orderWindow.Eignr.data();
    const QPoint point = orderWindow.OwnerClientPoint(screenPoint);
    const int top = point.y() + orderWindow.HelperLineHeight();
    auto *window = new TAlgChldVen(owner);
    QPointer<TAlgChldVen> guard(window);
    const std::array<QString, 1> noKey;
    const std::vector<quint16> none;
    // The lower part first: it starts empty and follows the upper row.
    auto *lines = new TRcdFZkr(window, orderWindow.Venster.data(), TableIdORDREG, top, tag, QString(), 0, noKey, 1,
                               none, TChoiceCallback(), TSearchRows::NoPartnerValue(), 1);
    // The window can close while a list is being built, so the guard is tested after each one
    // before the pointer is used again.
    if (!guard) {
        return false;
    }
    window->MeeWerker = lines;
    std::vector<QString> start(keyValues.begin(), keyValues.end());
    // The search gets at least one key value; without any from the caller it starts on a single
    // blank one.
    if (start.empty()) {
        start.resize(1);
    }
    auto *orders = new TRcdFZkr(window, orderWindow.Venster.data(), TableIdORDER, top, tag, startText, returnField,
                                start, indexNr, none, ChoiceCallbackOf(&orderWindow), filterValue, filterField);
    if (!guard) {
        return false;
    }
    window->Werker = orders;
    // An order's lines carry its key (company and number) in their field 1.
    if (!orders->StackWithPartner(TKeyFields { 2, 1, 2 })) {
        window->close();
        return false;
    }
    // Coupling may also have ended the window, so it is checked once more before it is handed
    // over.
    if (!IsLiveWindowOf(owner, guard)) {
        return false;
    }
    orderWindow.Helper = window;
    return true;
}

// Runs the job with a busy window and then reports the counts. The job's callback steps that
// window and answers false once cancel is set, which asks the job to stop.
TStandardTripsResult RunStandardTripsJob(QWidget *owner, int week, const std::array<QString, 7> &daySwitches)
{
    bool cancel = false;
    QPointer<TAlgChldVen> busy
        = OpenBusyWindow(owner, owner, -1, u"Standaard ritten overnemen"_s, 1, &cancel);
    if (busy) {
        busy->setWindowTitle(u"Standaard ritten overnemen"_s);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TStandardTripsResult result = CreateStandardTrips(nullptr, week, daySwitches, [&](int, int) {
        StepBusyWindow(busy, 1);
        return !cancel;
    });
    // The normal cursor comes back before the message, which waits for the user. Events are
    // handled next, so the busy window may be gone by the time it is tested.
    QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
    if (busy) {
        busy->close();
    }
    // Three trips copied to week 12 with two already there reads "3 ritten overgenomen naar week
    // 12, 2 ritten bestonden al".
    QString text = QString::number(result.written) + u" ritten overgenomen naar week "_s + QString::number(week);
    if (result.skipped > 0) {
        text += u", "_s + QString::number(result.skipped) + u" ritten bestonden al"_s;
    }
    // A stopped or failed job still shows its counts, below the error if there is one, because
    // trips may have been written before it ended.
    if (!result.completed) {
        QStringList details;
        if (!result.error.isEmpty()) {
            details << result.error;
        }
        details << text;
        ShowGlyphMessage(3, u"Overnemen standaard ritten is niet voltooid."_s, details, 0);
    } else {
        ShowGlyphMessage(1, text + u"."_s, QStringList(), 0);
    }
    return result;
}
