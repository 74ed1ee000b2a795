#pragma once

// TIncoMut: the window of the delivery terms (INCOTERM) that electronic
// delivery notes carry: a terms-of-delivery code of EDIFACT element 4053
// (EDIDEF), a kind of place of the choice list "INCOTERM" and at least one
// named place (GLN location code, country or UN/LOCODE). Window thread only;
// the worker is owned by its window.

#include "windows/ui/record_edit.h"

#include <QStringList>

class TIncoMut : public TAlgMut {
    Q_OBJECT
public:
    TIncoMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void Save() override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
};
