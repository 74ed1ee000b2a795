#pragma once

// The rules of the tracking-and-tracing list: the letter and sticker status
// of a line, the cart-type text, the trip colour codes and texts, the trip
// loads changed while lines move between trips (under the "RIT:" locks), and
// the minute refresh.
//
// TTrackTripLoads takes its table and lock access as services so that the
// window passes the real ones (trips.h, locks_counters.h) and tests their
// own. Window thread only.

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>

// Letter status of a line. For a line of kind "D" the status of the last line
// before it that was not "D" (`previousStatus`); otherwise blank when ORSTAF
// is blank, else ORSTVERZ when filled, else ORSTAF.
QString TrackLetterStatus(const QString &lineKind, const QString &letterStatus, const QString &sentStatus,
                          const QString &previousStatus);
// "" for a printed count below 0.005, "A" when it equals the total (within
// 0.0001), else "I".
QString TrackStickerStatus(double printed, double total);
// The short text of the order's cart type: "001" "STW", "002" "DC ", "003"
// "EUc", "004" "Pal", "005" "EUp", "006" "DCV", "999" "???", other blank.
QString TrackCartTypeText(const QString &cartType);
// Colour code of a trip: "O" without maximum (limit 0), "R" overloaded, "B"
// full (within 0.0001), "G" not full. No trip gives "Z" (the caller's case).
QString TrackTripColourCode(double limit, double load);
// Text colour (Windows colour value $BBGGRR) of a colour code; black for "Z"
// and anything unknown.
unsigned TrackColourValue(const QString &code);
// The trip text of the info panel.
QString TrackTripText(const QString &departure, const QString &carrierSearchCode, const QString &thirdText);
// The info panel for a row: empty without delivery date, the no-trip text,
// or the trip with its load and limit and the trip text (`tripText` empty
// when the key is unknown).
QString TrackInfoText(const QString &deliveryDate, const QString &trip, double load, double limit,
                      const QString &tripText);
// The warning shown when a move overloads the trip.
QString TrackOverloadWarning(const QString &trip, double load, double limit);
// The label's remark after loading: the cap text when `rowCount` reached the
// cap of 300 rows, else empty.
inline constexpr int kTrackRowCap = 300;
QString TrackCapRemark(int rowCount);

// Access to the trips and their locks.
struct TTrackTripServices {
    std::function<double(const QString &dateYmd, const QString &trip)> load;
    std::function<double(const QString &dateYmd, const QString &trip)> limit;
    std::function<bool(const QString &dateYmd, const QString &trip, double load)> setLoad;
    // Takes (true) or releases the lock item.
    std::function<bool(const QString &item, bool take)> lock;
};
// The real services: RIT through trips.h and LOCKS through LockTableItem for
// the window id (a blocked lock is reported to the user).
TTrackTripServices TrackRealTripServices(int windowId);

// The lock item of a trip.
QString TrackTripLockItem(const QString &dateYmd, const QString &trip);

// Trip limits and loads of one load of the list, keyed by date + trip, and
// the moves of lines between trips.
class TTrackTripLoads {
public:
    explicit TTrackTripLoads(TTrackTripServices services);
    ~TTrackTripLoads(); // releases the locks still held

    enum class MoveResult { Moved, OldTripLocked, NewTripLocked };
    // Moves a line of `carts` carts of the cart type from one trip to
    // another (either may be blank). Both trip locks are taken before any
    // load changes: when one cannot be had nothing changes and a lock taken
    // for this move is given back. A trip's load is read from the table
    // when its lock is first taken; while the lock is held the load kept
    // here is the true one. `warning` gets the overload text, else empty.
    MoveResult Move(const QString &dateYmd, const QString &oldTrip, const QString &newTrip, double carts,
                    const QString &cartType, QString *warning);

    // Limit and load of a key as met while loading (fetched once per key).
    void Remember(const QString &dateYmd, const QString &trip, double limit, double load);
    bool Known(const QString &dateYmd, const QString &trip) const;
    double Load(const QString &dateYmd, const QString &trip) const;
    double Limit(const QString &dateYmd, const QString &trip) const;

    // Writes the loads of the locked trips, then releases every lock. False
    // when a load could not be written: the locks and the loads stay, so a
    // second save writes them again (the destructor releases them when the
    // window closes unsaved).
    bool Save();
    void ReleaseAll();
    bool HoldsLock(const QString &dateYmd, const QString &trip) const;
    void Clear(); // a new load: releases the locks, forgets the keys

private:
    struct Trip {
        double limit = 0;
        double load = 0;
    };
    static QString Key(const QString &dateYmd, const QString &trip);
    bool TakeLock(const QString &dateYmd, const QString &trip, bool &taken);
    void GiveBack(const QString &dateYmd, const QString &trip);

    TTrackTripServices m_services;
    std::map<QString, Trip> m_trips;
    std::set<QString> m_locked; // keys
};

// A timer the refresh runs on (a QTimer in the window, a fake in tests).
class TTrackTimer {
public:
    virtual ~TTrackTimer() = default;
    virtual void Start(int milliseconds, std::function<void()> tick) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
};
std::unique_ptr<TTrackTimer> NewTrackQtTimer();

// The minute refresh: enabled when the package switch is "J"; a tick does
// nothing while the list is modified or the refresh is disabled. Pause and
// Resume keep the timer stopped for the sticker print and set it back as it
// was.
class TTrackRefresh {
public:
    static constexpr int kIntervalMs = 60000;
    TTrackRefresh(std::unique_ptr<TTrackTimer> timer, bool enabled, std::function<bool()> modified,
                  std::function<bool()> refreshAllowed, std::function<void()> refresh);
    void Pause();
    void Resume();
    bool Running() const;

private:
    void Tick();
    std::unique_ptr<TTrackTimer> m_timer;
    std::function<bool()> m_modified;
    std::function<bool()> m_refreshAllowed;
    std::function<void()> m_refresh;
    bool m_wasRunning = false;
};

class QObject;
class TDbfTb;

// One row of the list.
struct TTrackRow {
    QString orderKey;   // ORBDOR
    QString lineNumber; // ORVNR
    QString orderNumber; // ORID
    QString deliveryStamp; // ORIVDTM
    QString deliveryDate; // order field 18
    QString deliveryTime; // order field 24
    QString trip;       // follows the user's trip changes
    QString storedTrip; // as loaded
    QString transporter; // search code
    QString buyer;      // search code
    QString lineKind;   // ORS
    QString delivery;   // ORLEVEREN
    QString loaded, departed, delivered; // marks as loaded ("N" shown blank for delivered)
    QString cultivationLocation;
    QString letterStatus;
    QString pickSticker, deliverySticker, cartSticker; // "Rs", "As", "Ks"
    QString cartType;   // "Kr"
    QString deliveryLocation;
    QString reference;
    QString colour;     // "Z", "G", "B", "R", "O", "P"
    double carts = 0;   // ORAKAR
    double totalUnits = 0;
    QString cartTypeCode; // order's OKAR, for the load factor
    std::map<int, QString> shownFields; // further ORDREG fields shown as stored
};

struct TTrackLoadSettings {
    QString company;          // current company number
    bool productionLocation = false;
    QString workstationLocation; // the company location of the workstation
};

// Reads the undelivered lines of the company (at most kTrackRowCap rows) in
// the order of index 6 from ("N", "200001010000"); fills `trips` with the
// limit, load and text of every trip met (cleared first). `tripTexts`
// gets the trip text per key (date + trip). False when a table could not be
// opened.
bool TrackLoadRows(QObject *owner, const TTrackLoadSettings &settings, TTrackTripLoads &trips,
                   std::vector<TTrackRow> &rows, std::map<QString, QString> &tripTexts);
// True when the line counts for trip loads: a delivery line that is not a
// "D" line, or a product line with partial-delivery lines.
bool TrackCountsForLoad(const TTrackRow &row);
// Writes the changed marks, trip and cultivation location of the rows whose
// values differ from the loaded ones (and from the record's present value).
// `loaded` holds the rows as loaded, in the same order. False on the first
// failure.
bool TrackSaveRows(QObject *owner, const std::vector<TTrackRow> &rows, const std::vector<TTrackRow> &loaded);
