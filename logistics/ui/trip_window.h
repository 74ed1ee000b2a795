#pragma once

// TRitMut: the trip window over RIT, kind 1 the trips of a date (with the
// tab "Partijen", the order lines loaded on the trip, TRitOrdRTbl of
// orders/ui/order_line_tabs.h) and kind 2 the standard trips of a weekday.
// A trip shown in the window is held under the lock item "RIT:" + date key
// + number; a trip another workstation holds cannot be taken in. The
// trip's load (field 10) is the tab's total on saving (0 for a standard
// trip).
//
// RunStandardTripsJob is the week job in its busy window "Standaard ritten
// overnemen" (logistics/trip_records.h does the work).
//
// Window thread only; the worker is owned by its window.

#include "logistics/trip_records.h"
#include "windows/ui/record_edit.h"

#include <QPoint>
#include <QStringList>

#include <array>
#include <span>

class TRitOrdRTbl;

class TRitMut : public TAlgMut {
    Q_OBJECT
public:
    TRitMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
            const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void Save() override;

    // 1 trips, 2 standard trips.
    int Kind() const { return m_kind; }
    TRitOrdRTbl *Lots() const;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    int FirstField() const { return m_kind == 2 ? 13 : 3; }
    // Fields 4 and up emptied: a new trip begins.
    void ClearTripFields();
    bool DifferentFromLoaded(const QString &dateKey, const QString &number) const;
    QString DateKey() const;
    void ShowNames();

    int m_kind = 1;
    QString m_loadedDateKey;
    QString m_loadedNumber;
};

// The order window's order search with the lines of the highlighted order
// below it: one window (caption ". . .") whose upper part searches ORDER,
// limited to the records whose field filterField holds filterValue (padded
// by the caller), started on the caller's index and key values, and whose
// lower part lists the ORDREG lines of the order in the upper part's
// current row. The choice goes back to the order window's ReceiveChoice
// with the tag; the window becomes its Helper. False when it could not
// open.
class TAlgWrkr;
bool OpenOrderSearchWithLines(TAlgWrkr &orderWindow, QPoint screenPoint, int tag, const QString &startText,
                              int returnField, int indexNr, std::span<const QString> keyValues,
                              const QString &filterValue, int filterField);

// The week job of the standard trips in its busy window; answers what the
// job did (also shown to the user).
TStandardTripsResult RunStandardTripsJob(QWidget *owner, int week, const std::array<QString, 7> &daySwitches);
