#include "orders/tracking.h"

#include "core/tables/locks_counters.h"
#include "orders/trips.h"

#include <QTimer>

#include <cmath>
#include <utility>

QString TrackLetterStatus(const QString &lineKind, const QString &letterStatus, const QString &sentStatus,
                          const QString &previousStatus)
{
    if (lineKind == QLatin1String("D")) {
        return previousStatus;
    }
    if (letterStatus.trimmed().isEmpty()) {
        return QString();
    }
    return sentStatus.trimmed().isEmpty() ? letterStatus : sentStatus;
}

QString TrackStickerStatus(double printed, double total)
{
    if (printed < 0.005) {
        return QString();
    }
    return std::fabs(printed - total) < 0.0001 ? QStringLiteral("A") : QStringLiteral("I");
}

QString TrackCartTypeText(const QString &cartType)
{
    static const std::map<QString, QString> texts = {
        {QStringLiteral("001"), QStringLiteral("STW")}, {QStringLiteral("002"), QStringLiteral("DC ")},
        {QStringLiteral("003"), QStringLiteral("EUc")}, {QStringLiteral("004"), QStringLiteral("Pal")},
        {QStringLiteral("005"), QStringLiteral("EUp")}, {QStringLiteral("006"), QStringLiteral("DCV")},
        {QStringLiteral("999"), QStringLiteral("???")}};
    const auto found = texts.find(cartType);
    return found == texts.end() ? QString() : found->second;
}

QString TrackTripColourCode(double limit, double load)
{
    if (limit == 0) {
        return QStringLiteral("O");
    }
    if (std::fabs(load - limit) < 0.0001) {
        return QStringLiteral("B");
    }
    return load > limit ? QStringLiteral("R") : QStringLiteral("G");
}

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
        text += QStringLiteral("    Maximale belading: ") +
                QString::number(limit, 'f', 2).rightJustified(14, QLatin1Char(' '));
    }
    return text + tripText;
}

QString TrackOverloadWarning(const QString &trip, double load, double limit)
{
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

QString TTrackTripLoads::Key(const QString &dateYmd, const QString &trip) { return dateYmd + trip; }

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
        if (oldTaken) {
            GiveBack(dateYmd, oldTrip);
        }
        return MoveResult::NewTripLocked;
    }
    const double amount = carts * PackagingLoadFactor(cartType);
    if (hasOld) {
        Trip &trip = m_trips[Key(dateYmd, oldTrip)];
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
        if (warning != nullptr && trip.limit != 0 && trip.load > trip.limit + 0.0001) {
            *warning = TrackOverloadWarning(newTrip, trip.load, trip.limit);
        }
    }
    return MoveResult::Moved;
}

void TTrackTripLoads::Remember(const QString &dateYmd, const QString &trip, double limit, double load)
{
    m_trips[Key(dateYmd, trip)] = Trip {limit, load};
}

bool TTrackTripLoads::Known(const QString &dateYmd, const QString &trip) const
{
    return m_trips.count(Key(dateYmd, trip)) != 0;
}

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
    ReleaseAll();
    return ok;
}

void TTrackTripLoads::ReleaseAll()
{
    const std::set<QString> locked = std::move(m_locked);
    m_locked.clear();
    for (const QString &key : locked) {
        m_services.lock(TrackTripLockItem(key.left(8), key.mid(8)), false);
    }
}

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
        m_timer->Start(kIntervalMs, [this] { Tick(); });
    }
}

void TTrackRefresh::Tick()
{
    if (m_modified() || !m_refreshAllowed()) {
        return;
    }
    m_refresh();
}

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
