/*
 * Builds a list of undelivered order lines, keeps trip loads in step while lines change trip, and
 * writes the edits back. TrackLoadRows walks the line table, looks up the order of a line that
 * passes its first filters, and hands a trip's limit and load to TTrackTripLoads when its key
 * first turns up. Move then changes those loads in memory under trip locks; Save writes them and
 * lets the locks go. TrackSaveRows separately writes changed line fields, found by comparing the
 * rows with a copy of them as loaded. TTrackRefresh runs a periodic callback that holds off during
 * edits.
 */
#include "orders/tracking.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/delivery_locations.h"
#include "masters/relation.h"
#include "orders/order.h"
#include "orders/trips.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>
#include <utility>

QString TrackLetterStatus(const QString &lineKind, const QString &letterStatus, const QString &sentStatus,
                          const QString &previousStatus)
{
    // A "D" line ignores its own two status fields, so the caller must keep the status of an
    // earlier line and pass it in.
    if (lineKind == QLatin1String("D")) {
        return previousStatus;
    }
    // A blank letter status wins even over a filled sent status.
    if (letterStatus.trimmed().isEmpty()) {
        return QString();
    }
    return sentStatus.trimmed().isEmpty() ? letterStatus : sentStatus;
}

QString TrackStickerStatus(double printed, double total)
{
    // Tested before the comparison with the total, so printed 0 of total 0 stays blank instead of
    // becoming "A".
    if (printed < 0.005) {
        return QString();
    }
    // With a total of 12, printed 12 gives "A" and printed 5 gives "I"; a count above the total,
    // such as 13, also gives "I".
    return std::fabs(printed - total) < 0.0001 ? QStringLiteral("A") : QStringLiteral("I");
}

QString TrackCartTypeText(const QString &cartType)
{
    static const std::map<QString, QString> texts = {
        {QStringLiteral("001"), QStringLiteral("STW")}, {QStringLiteral("002"), QStringLiteral("DC ")},
        {QStringLiteral("003"), QStringLiteral("EUc")}, {QStringLiteral("004"), QStringLiteral("Pal")},
        {QStringLiteral("005"), QStringLiteral("EUp")}, {QStringLiteral("006"), QStringLiteral("DCV")},
        {QStringLiteral("999"), QStringLiteral("???")}};
    // The whole code must match: "001" is found, but "001" with a trailing space is not and gives
    // an empty text.
    const auto found = texts.find(cartType);
    return found == texts.end() ? QString() : found->second;
}

QString TrackTripColourCode(double limit, double load)
{
    // Limit 0 means no maximum and has to be handled first, otherwise any positive load would
    // count as overloaded.
    if (limit == 0) {
        return QStringLiteral("O");
    }
    // The tolerance absorbs rounding left by adding and subtracting fractional loads. With limit
    // 40, load 40.00005 gives "B", 40.5 gives "R" and 39 gives "G".
    if (std::fabs(load - limit) < 0.0001) {
        return QStringLiteral("B");
    }
    return load > limit ? QStringLiteral("R") : QStringLiteral("G");
}

// The lowest byte is red and the highest is blue, so 0xFF0000 for "B" is pure blue; swap the outer
// bytes before using a value as RGB.
unsigned TrackColourValue(const QString &code)
{
    if (code == QLatin1String("G")) {
        return 0x008000;
    }
    if (code == QLatin1String("B")) {
        return 0xFF0000;
    }
    if (code == QLatin1String("R")) {
        return 0x0000FF;
    }
    if (code == QLatin1String("O")) {
        return 0x0070E9;
    }
    if (code == QLatin1String("P")) {
        return 0x808080;
    }
    return 0x000000;
}

QString TrackTripText(const QString &departure, const QString &carrierSearchCode, const QString &thirdText)
{
    // The leading spaces keep this text apart from the limit, because TrackInfoText appends it
    // without a separator of its own.
    QString text = QStringLiteral("                Vertrektijd: ") + departure + QStringLiteral("     Transporteur: ") +
                   carrierSearchCode;
    if (!thirdText.trimmed().isEmpty()) {
        text += QStringLiteral("  (") + thirdText + QLatin1Char(')');
    }
    return text;
}

QString TrackInfoText(const QString &deliveryDate, const QString &trip, double load, double limit,
                      const QString &tripText)
{
    if (deliveryDate.trimmed().isEmpty()) {
        return QString();
    }
    if (trip.trimmed().isEmpty()) {
        return QStringLiteral("Geen Rit opgegeven bij deze partij.");
    }
    QString text = QStringLiteral("Rit: ") + trip + QStringLiteral("    Opgegeven belading: ") +
                   QString::number(load, 'f', 2);
    if (limit == 0) {
        text += QStringLiteral("    Geen maximale belading opgegeven.");
    } else {
        // Pads to 14 characters, so 40 becomes nine spaces and "40.00"; a longer number is not cut
        // off.
        text += QStringLiteral("    Maximale belading: ") +
                QString::number(limit, 'f', 2).rightJustified(14, QLatin1Char(' '));
    }
    return text + tripText;
}

QString TrackOverloadWarning(const QString &trip, double load, double limit)
{
    // The excess is shown with one decimal: load 44.027 against limit 40 reads 4.0.
    return QStringLiteral("Door deze regel bij rit: ") + trip +
           QStringLiteral(" in te delen, raakt deze rit overbeladen (met:") +
           QString::number(load - limit, 'f', 1) + QStringLiteral(") karren!");
}

QString TrackCapRemark(int rowCount)
{
    if (rowCount < kTrackRowCap) {
        return QString();
    }
    return QStringLiteral("Niet alle regels zijn ingelezen! Het inlezen is gestopt na ") +
           QString::number(rowCount) + QStringLiteral(" regels.");
}

// windowId is captured by value, so the returned services can outlive this call. The null table
// leaves it to the trip functions to obtain one through TTableUse.
TTrackTripServices TrackRealTripServices(int windowId)
{
    TTrackTripServices services;
    services.load = [](const QString &date, const QString &trip) { return TripLoad(nullptr, date, trip); };
    services.limit = [](const QString &date, const QString &trip) { return TripLimit(nullptr, date, trip); };
    services.setLoad = [](const QString &date, const QString &trip, double load) {
        return SetTripLoad(nullptr, date, trip, load);
    };
    services.lock = [windowId](const QString &item, bool take) {
        return LockTableItem(windowId, item, take ? kLockAcquire : kLockRelease, true);
    };
    return services;
}

QString TrackTripLockItem(const QString &dateYmd, const QString &trip)
{
    return QStringLiteral("RIT:") + dateYmd + trip;
}

TTrackTripLoads::TTrackTripLoads(TTrackTripServices services) : m_services(std::move(services)) {}

TTrackTripLoads::~TTrackTripLoads() { ReleaseAll(); }

// The date must be exactly eight characters, because Save and ReleaseAll split the key again with
// left(8) and mid(8). The trip is used untrimmed, so "12" and " 12" are different keys and
// different lock items.
QString TTrackTripLoads::Key(const QString &dateYmd, const QString &trip) { return dateYmd + trip; }

// Returns true when the lock is held afterwards. `taken` is true only when this call acquired it,
// which tells Move both whether to read the table and whether it may give the lock back.
bool TTrackTripLoads::TakeLock(const QString &dateYmd, const QString &trip, bool &taken)
{
    taken = false;
    const QString key = Key(dateYmd, trip);
    if (m_locked.count(key) != 0) {
        return true;
    }
    if (!m_services.lock(TrackTripLockItem(dateYmd, trip), true)) {
        return false;
    }
    m_locked.insert(key);
    taken = true;
    return true;
}

void TTrackTripLoads::GiveBack(const QString &dateYmd, const QString &trip)
{
    m_services.lock(TrackTripLockItem(dateYmd, trip), false);
    m_locked.erase(Key(dateYmd, trip));
}

// Takes the locks first, then subtracts the line's load from the old trip and adds it to the new
// one, in memory only. For 10 carts of "001" the amount is 10 * 1.9027 = 19.027: an old load of 30
// drops to 10.973, and a new load of 25 rises to 44.027. When both trips are the same, the second
// TakeLock finds the lock held and the two changes cancel out.
TTrackTripLoads::MoveResult TTrackTripLoads::Move(const QString &dateYmd, const QString &oldTrip,
                                                  const QString &newTrip, double carts, const QString &cartType,
                                                  QString *warning)
{
    if (warning != nullptr) {
        warning->clear();
    }
    const bool hasOld = !oldTrip.trimmed().isEmpty();
    const bool hasNew = !newTrip.trimmed().isEmpty();
    bool oldTaken = false;
    bool newTaken = false;
    if (hasOld && !TakeLock(dateYmd, oldTrip, oldTaken)) {
        return MoveResult::OldTripLocked;
    }
    if (hasNew && !TakeLock(dateYmd, newTrip, newTaken)) {
        // A lock held since an earlier move must stay, because it covers a changed load that has
        // not been saved yet.
        if (oldTaken) {
            GiveBack(dateYmd, oldTrip);
        }
        return MoveResult::NewTripLocked;
    }
    const double amount = carts * PackagingLoadFactor(cartType);
    if (hasOld) {
        Trip &trip = m_trips[Key(dateYmd, oldTrip)];
        // A fresh lock means the kept load may be out of date, so it is read again. Under a lock
        // already held, a new read would wipe out the unsaved moves.
        if (oldTaken) {
            trip.load = m_services.load(dateYmd, oldTrip);
        }
        trip.load -= amount;
    }
    if (hasNew) {
        Trip &trip = m_trips[Key(dateYmd, newTrip)];
        if (newTaken) {
            trip.limit = m_services.limit(dateYmd, newTrip);
            trip.load = m_services.load(dateYmd, newTrip);
        }
        trip.load += amount;
        // An overload does not stop the move: the load is already changed and the result is still
        // Moved. It is up to the caller to show the warning or move the line back.
        if (warning != nullptr && trip.limit != 0 && trip.load > trip.limit + 0.0001) {
            *warning = TrackOverloadWarning(newTrip, trip.load, trip.limit);
        }
    }
    return MoveResult::Moved;
}

// Replaces any values kept for the key, so it must not be called for a trip with unsaved moves.
// TrackLoadRows clears everything first and calls it once per key.
void TTrackTripLoads::Remember(const QString &dateYmd, const QString &trip, double limit, double load)
{
    m_trips[Key(dateYmd, trip)] = Trip {limit, load};
}

bool TTrackTripLoads::Known(const QString &dateYmd, const QString &trip) const
{
    return m_trips.count(Key(dateYmd, trip)) != 0;
}

// An unknown key gives 0, the same as an empty trip; use Known to tell them apart.
double TTrackTripLoads::Load(const QString &dateYmd, const QString &trip) const
{
    const auto found = m_trips.find(Key(dateYmd, trip));
    return found == m_trips.end() ? 0 : found->second.load;
}

double TTrackTripLoads::Limit(const QString &dateYmd, const QString &trip) const
{
    const auto found = m_trips.find(Key(dateYmd, trip));
    return found == m_trips.end() ? 0 : found->second.limit;
}

bool TTrackTripLoads::HoldsLock(const QString &dateYmd, const QString &trip) const
{
    return m_locked.count(Key(dateYmd, trip)) != 0;
}

// Writes the final load rather than a difference, so a repeated save cannot count a move twice.
// After one failure the loop still tries the remaining trips.
bool TTrackTripLoads::Save()
{
    bool ok = true;
    for (const QString &key : m_locked) {
        const auto found = m_trips.find(key);
        if (found == m_trips.end()) {
            continue;
        }
        if (!m_services.setLoad(key.left(8), key.mid(8), found->second.load)) {
            ok = false;
        }
    }
    // A load that could not be written keeps every lock: the window stays
    // changed, and the next save writes the loads under the same locks.
    if (ok) {
        ReleaseAll();
    }
    return ok;
}

void TTrackTripLoads::ReleaseAll()
{
    // The set is emptied before the lock calls, so HoldsLock already answers false while they run.
    // The explicit clear is needed because a moved-from set has no guaranteed contents.
    const std::set<QString> locked = std::move(m_locked);
    m_locked.clear();
    for (const QString &key : locked) {
        m_services.lock(TrackTripLockItem(key.left(8), key.mid(8)), false);
    }
}

// Drops load changes that were not saved; call Save first if they have to be kept.
void TTrackTripLoads::Clear()
{
    ReleaseAll();
    m_trips.clear();
}

namespace {
class TTrackQtTimer : public TTrackTimer {
public:
    void Start(int milliseconds, std::function<void()> tick) override
    {
        // Start is called again on Resume. Without the disconnect the old connection would remain,
        // and each timeout would run the tick twice.
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start(milliseconds);
    }
    void Stop() override { m_timer.stop(); }
    bool Active() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};
} // namespace

std::unique_ptr<TTrackTimer> NewTrackQtTimer() { return std::make_unique<TTrackQtTimer>(); }

TTrackRefresh::TTrackRefresh(std::unique_ptr<TTrackTimer> timer, bool enabled, std::function<bool()> modified,
                             std::function<bool()> refreshAllowed, std::function<void()> refresh)
    : m_timer(std::move(timer)), m_modified(std::move(modified)), m_refreshAllowed(std::move(refreshAllowed)),
      m_refresh(std::move(refresh))
{
    if (enabled) {
        // The callback holds `this`, so the object must stay at the same address while the timer
        // can fire.
        m_timer->Start(kIntervalMs, [this] { Tick(); });
    }
}

// A skipped tick is not made up later; the next one comes a full interval afterwards.
void TTrackRefresh::Tick()
{
    if (m_modified() || !m_refreshAllowed()) {
        return;
    }
    m_refresh();
}

// Pair each Pause with a Resume: a second Pause in a row finds the timer stopped, records that,
// and Resume then leaves it off.
void TTrackRefresh::Pause()
{
    m_wasRunning = m_timer->Active();
    m_timer->Stop();
}

void TTrackRefresh::Resume()
{
    if (m_wasRunning) {
        m_timer->Start(kIntervalMs, [this] { Tick(); });
    }
}

bool TTrackRefresh::Running() const { return m_timer->Active(); }

// ---- loading and saving ----

namespace {

namespace of = order_fields;
namespace lf = order_line_fields;
using table_use::PaddedField;
using table_use::TTableUse;

constexpr int kTrackingPickPrinted = 62;     // ORATSTRSAF
constexpr int kTrackingCartPrinted = 63;     // ORATSTKSAF
constexpr int kTrackingDeliveryPrinted = 64; // ORATSTTSAF

const TKeyFields kToDeliverKey {2, lf::kDelivered, lf::kDeliveryStamp};
const TKeyFields kTrackingOrderKeyFields {2, of::kCompany, of::kOrderNumber};
const TKeyFields kLineKeyFields {2, lf::kOrderKey, lf::kLineNumber};

double Number(const TDbfTb &table, int field) { return TextToFloat(PaddedField(table, field)); }

} // namespace

// Delivery "L" counts for every kind except "D"; delivery "D" counts for kind "P" alone.
// TrackLoadRows lists the same lines plus the "L" lines of kind "D".
bool TrackCountsForLoad(const TTrackRow &row)
{
    if (row.delivery == QLatin1String("L")) {
        return row.lineKind != QLatin1String("D");
    }
    return row.lineKind == QLatin1String("P") && row.delivery == QLatin1String("D");
}

bool TrackLoadRows(QObject *owner, const TTrackLoadSettings &settings, TTrackTripLoads &trips,
                   std::vector<TTrackRow> &rows, std::map<QString, QString> &tripTexts)
{
    // The results are emptied before the tables are opened, so a false return leaves an empty list
    // and no trip locks held.
    rows.clear();
    tripTexts.clear();
    trips.Clear();
    TTableUse lineUse(owner, nullptr, TableIdORDREG);
    TTableUse orderUse(owner, nullptr, TableIdORDER);
    if (!lineUse || !orderUse) {
        return false;
    }
    TDbfTb &l = *lineUse.Table();
    TDbfTb &o = *orderUse.Table();
    TIndexScope index(l, order_line_indexes::kToDeliver);
    const QString from[2] = {QStringLiteral("N"), QStringLiteral("200001010000")};
    l.FindKeyFields(from, kToDeliverKey);
    QString previousStatus;
    // The lines are read in index order, so the first one that is not "N" ends the undelivered
    // range. The cap counts rows kept, not lines read.
    for (; !l.Eof() && PaddedField(l, lf::kDelivered) == QLatin1String("N") && int(rows.size()) < kTrackRowCap;
         l.Next()) {
        // Lets window events run in the middle of the load, when `rows` and `trips` are only
        // partly filled; handlers must not start another load or rely on them.
        QCoreApplication::processEvents();
        const QString kind = PaddedField(l, lf::kKind);
        const QString status = TrackLetterStatus(kind, PaddedField(l, lf::kLetterPrinted),
                                                 PaddedField(l, lf::kSendStatus), previousStatus);
        // Done before the filters below, so a "D" line still inherits the status of a preceding
        // line that is itself left out of the list.
        if (kind != QLatin1String("D")) {
            previousStatus = status;
        }
        const double printed = Number(l, kTrackingPickPrinted) + Number(l, kTrackingCartPrinted) + Number(l, kTrackingDeliveryPrinted);
        // At a production location a line is listed only when it belongs to the workstation's
        // location and at least one sticker of the three kinds has been printed.
        if (settings.productionLocation &&
            (PaddedField(l, lf::kCultivationLocation).trimmed() != settings.workstationLocation.trimmed() || printed < 0.0001)) {
            continue;
        }
        const QString orderKey = PaddedField(l, lf::kOrderKey);
        // The order key starts with the company number, right-aligned in a fixed width, so the
        // setting has to be padded the same way before comparing.
        if (orderKey.left(of::kCompanyWidth) != PadLeft(settings.company.trimmed(), of::kCompanyWidth,
                                                        QLatin1Char(' '))) {
            continue;
        }
        const QString header[2] = {orderKey.left(of::kCompanyWidth), orderKey.mid(of::kCompanyWidth)};
        // Also positions the order table on this line's order; the order fields read further down
        // depend on it.
        if (!o.FindKeyFields(header, kTrackingOrderKeyFields) || PaddedField(o, of::kIsTemplate) == QLatin1String("J") ||
            PaddedField(o, of::kIsForecast) == QLatin1String("J")) {
            continue;
        }
        TTrackRow row;
        row.delivery = PaddedField(l, lf::kDelivery);
        row.lineKind = kind;
        const bool full = row.delivery == QLatin1String("L");
        if (!full && !(kind == QLatin1String("P") && row.delivery == QLatin1String("D"))) {
            continue;
        }
        row.orderKey = orderKey;
        row.lineNumber = PaddedField(l, lf::kLineNumber);
        row.orderNumber = PaddedField(l, lf::kOrderNumber);
        row.deliveryStamp = PaddedField(l, lf::kDeliveryStamp);
        // Both start equal; TrackSaveRows later recognises a changed trip by the difference
        // between them.
        row.trip = row.storedTrip = PaddedField(l, lf::kTrip);
        row.loaded = PaddedField(l, lf::kLoaded);
        row.departed = PaddedField(l, lf::kDeparted);
        row.delivered = QString(); // only "N" lines are read; shown blank
        row.cultivationLocation = PaddedField(l, lf::kCultivationLocation);
        row.carts = Number(l, lf::kCarts);
        row.totalUnits = Number(l, lf::kTotalUnits);
        row.letterStatus = status;
        for (int field : {lf::kProductSearchCode, lf::kUnitPrice, lf::kCultivation, lf::kPackages,
                          lf::kUnitsPerPackage, lf::kPackaging, lf::kLayers, lf::kRemark1, lf::kRemark1 + 1,
                          lf::kRemark1 + 2}) {
            row.shownFields[field] = PaddedField(l, field);
        }
        row.deliveryDate = PaddedField(o, of::kDeliveryDate);
        row.deliveryTime = PaddedField(o, of::kDeliveryTime);
        row.transporter = GetRelationSearchCode(nullptr, PaddedField(o, of::kTransporter1));
        row.buyer = GetRelationSearchCode(nullptr, PaddedField(o, of::kBuyer));
        row.reference = PaddedField(o, of::kReference);
        row.cartTypeCode = PaddedField(o, of::kCartType);
        const QString dateYmd = row.deliveryStamp.left(8);
        if (full) {
            row.cartType = TrackCartTypeText(row.cartTypeCode);
            row.deliveryLocation = GetDeliveryLocationCode(nullptr, PaddedField(o, of::kBuyer),
                                                           PaddedField(o, of::kDeliveryLocation));
            row.pickSticker = TrackStickerStatus(Number(l, kTrackingPickPrinted), row.totalUnits);
            row.deliverySticker = TrackStickerStatus(Number(l, kTrackingDeliveryPrinted), row.totalUnits);
            row.cartSticker = TrackStickerStatus(Number(l, kTrackingCartPrinted), row.totalUnits);
        }
        if (IsBlank(row.trip)) {
            row.colour = full ? QStringLiteral("Z") : QStringLiteral("P");
        } else {
            // Lines often share a trip, so its limit, load and text are looked up for the first
            // line alone and reused for the rest.
            if (!trips.Known(dateYmd, row.trip)) {
                const QString orderDate = PaddedField(o, of::kDeliveryDateYmd);
                const double limit = TripLimit(nullptr, orderDate, row.trip);
                const bool fetchLoad = !full || kind != QLatin1String("D");
                trips.Remember(dateYmd, row.trip, limit, fetchLoad ? TripLoad(nullptr, orderDate, row.trip) : 0);
                QString means;
                QString carrier;
                QString departure;
                TripDetails(nullptr, orderDate, row.trip, means, carrier, departure);
                tripTexts[dateYmd + row.trip] =
                    TrackTripText(departure, GetRelationSearchCode(nullptr, carrier), means);
            }
            row.colour = full ? TrackTripColourCode(trips.Limit(dateYmd, row.trip), trips.Load(dateYmd, row.trip))
                              : QStringLiteral("P");
        }
        rows.push_back(row);
    }
    return true;
}

// Rows and loaded rows are matched by position, so neither list may be sorted or filtered on its
// own. Rows written before a failure stay written.
bool TrackSaveRows(QObject *owner, const std::vector<TTrackRow> &rows, const std::vector<TTrackRow> &loaded)
{
    TTableUse lineUse(owner, nullptr, TableIdORDREG);
    if (!lineUse) {
        return false;
    }
    TDbfTb &l = *lineUse.Table();
    TIndexScope index(l, order_line_indexes::kKey);
    // A mark may be blank on screen and "N" in the table; treating both as "N" keeps an untouched
    // mark from counting as a change.
    const auto blankIsN = [](const QString &value) {
        return IsBlank(value) ? QStringLiteral("N") : value;
    };
    try {
        for (std::size_t i = 0; i < rows.size() && i < loaded.size(); ++i) {
            const TTrackRow &row = rows[i];
            if (IsBlank(row.lineNumber)) {
                continue;
            }
            // Each entry holds the field, the new value and the value to compare it with.
            // Delivered is compared with a fixed "N", because the load reads only "N" lines and
            // shows them blank.
            const std::pair<int, std::pair<QString, QString>> changes[] = {
                {lf::kLoaded, {blankIsN(row.loaded), blankIsN(loaded[i].loaded)}},
                {lf::kDeparted, {blankIsN(row.departed), blankIsN(loaded[i].departed)}},
                {lf::kDelivered, {blankIsN(row.delivered), QStringLiteral("N")}},
                {lf::kTrip, {row.trip, row.storedTrip}},
                {lf::kCultivationLocation, {row.cultivationLocation, loaded[i].cultivationLocation}},
            };
            // The record is looked up at the first real change, so unchanged rows cost no search
            // and several changes in one row share a single one.
            bool positioned = false;
            for (const auto &change : changes) {
                if (change.second.first.trimmed() == change.second.second.trimmed()) {
                    continue;
                }
                if (!positioned) {
                    const QString key[2] = {row.orderKey, row.lineNumber};
                    if (!l.FindKeyFields(key, kLineKeyFields)) {
                        break; // the line is gone: nothing to write
                    }
                    positioned = true;
                }
                // The record may already hold the new value, for instance through another user's
                // edit; then nothing is written.
                if (PaddedField(l, change.first).trimmed() == change.second.first.trimmed()) {
                    continue;
                }
                l.EditWithRetry(2000);
                l.SetFieldText(change.first, change.second.first);
                l.Post();
            }
        }
    } catch (...) {
        return false;
    }
    return true;
}
