#pragma once

// TRcdFDatumBereikSlr: the record selection over the records whose filter
// field lies in a range of texts (two dates as "yyyymmdd"), both bounds
// included. It is the filtered selection (TRcdFSlr) with the lower bound as
// its filter value, so it opens at the lower bound on an index that starts
// with the filter field; what it shows, walks over and marks is decided by
// AcceptRecord. The question window's order selection by supply date
// (function 62) opens it.
//
// Window thread only; as every selection window it is owned by its child
// window.

#include "windows/ui/record_selection.h"

#include <QPoint>
#include <QString>

#include <span>

class TAlgWrkr;
class TRcSlTb;

class TRcdFDatumBereikSlr : public TRcdFSlr {
    Q_OBJECT

public:
    // As TRcdFSlr, with the filter field and its two bounds in place of the
    // filter value (the lower bound becomes it).
    TRcdFDatumBereikSlr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, int filterField,
                        const QString &upperBound, const QString &lowerBound, TRcSlTb *selectionTable,
                        std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
                        TChoiceCallback onChosen);

    // The record the table stands on: its first index's key fields are not
    // all blank, and the filter field's text lies from the lower to the
    // upper bound in plain text order.
    virtual bool AcceptRecord() const;

    int RangeField() const { return m_filterField; }
    const QString &LowerBound() const { return m_lowerBound; }
    const QString &UpperBound() const { return m_upperBound; }

private:
    int m_filterField = 0;
    QString m_lowerBound;
    QString m_upperBound;
};

// As TAlgMut's OpenFilteredRecordSelector and ...Preset, with a
// TRcdFDatumBereikSlr over the range of filterField: a new child window of
// the requester's owner below the screen point that reports to the
// requester's ReceiveChoice and becomes its Helper; it starts on the first
// key of the selection when that holds one. The preset links linkedTableId
// through linkField. False when the window could not open.
bool OpenDateRangeSelector(TAlgWrkr &requester, int tableId, QPoint point, int filterField, const QString &upperBound,
                           const QString &lowerBound, TRcSlTb *selectionTable, int tag, int indexNr,
                           std::span<const quint16> switches);
bool OpenDateRangeSelectorPreset(TAlgWrkr &requester, int tableId, QPoint point, int filterField,
                                 const QString &upperBound, const QString &lowerBound, TRcSlTb *selectionTable,
                                 int tag, int indexNr, std::span<const quint16> switches, int linkedTableId,
                                 int linkField);
