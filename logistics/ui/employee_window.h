#pragma once

// TMedeMut: the window of the grower's employees (MEDE). The employee
// number (field 4) leads: a blank number is proposed from the counter
// "MEDE" without taking it, a known number loads its employee, an unknown
// one starts a new employee. The mail switches (fields 10 to 12) need a
// valid e-mail address (field 9). An employee that orders, offers,
// purchase orders or received orders still refer to cannot be deleted.
// Kinds 4 to 6 work as 1 to 3. The rules are in logistics/employees.h.
// Window thread only; the worker is owned by its window.

#include "windows/ui/record_edit.h"

#include <QStringList>

class TMedeMut : public TAlgMut {
    Q_OBJECT
public:
    TMedeMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    bool MayDelete() override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    // Positions the table on the employee with the number; false when none.
    bool LocateNumber(const QString &number);
};
