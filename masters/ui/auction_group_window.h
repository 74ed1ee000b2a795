#pragma once

// TVgrpMut: the window of the auction groups (VEILGRP), the clock groups an
// auction centre sorts its supply into. A group belongs to an auction in use
// and one of its auction centres; products and order lines carry its code,
// so a group in use is never deleted. Window thread only; the worker is
// owned by its window.

#include "windows/ui/record_edit.h"

#include <QStringList>

class TVgrpMut : public TAlgMut {
    Q_OBJECT
public:
    TVgrpMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    bool WriteRecord() override;
    bool MayDelete() override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    // The auction's name (VEILING field 2); false when it does not exist.
    bool FindAuction(const QString &code, QString &name);
    // The auction centre's name (LOCATIE field 3); false when it does not exist.
    bool FindCentre(const QString &code, const QString &location, QString &name);
    // Field 1 followed by field 5: the auction centre's key in field 6.
    QString CentreKey();
};
