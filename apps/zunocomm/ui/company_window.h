#pragma once

// TBdrMut: ZunoComm's company window on its own table BEDRF, fields 1 to 8
// as the data dictionary defines them. An unknown number in field 1 shows
// "(nieuw bedrijf)" and saving creates the company; the name (field 2) may
// not be blank. Opening the window pauses the automatic communication of
// the main window that asked for it, so the schedule never dials while the
// company is being changed. Window thread only; owned by its window.

#include "windows/ui/record_edit.h"

#include <QStringList>

class TBdrMut : public TAlgMut {
    Q_OBJECT
public:
    TBdrMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
            const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
};
