#pragma once

// TTrnspmMut: the window of the transport means (TRNSPM): code, kind (a
// code of the choice list "TRANSPRT"), carrier (a relation marked as
// carrier) and capacity in standard carts. Opened with a kind of 4 or more
// it works as that kind minus 3. The rules are in
// logistics/transport_means.h. Window thread only; the worker is owned by
// its window.

#include "windows/ui/record_edit.h"

#include <QStringList>

class TTrnspmMut : public TAlgMut {
    Q_OBJECT
public:
    TTrnspmMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
               const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    void ShowDescriptions();
};
