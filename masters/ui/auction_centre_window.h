#pragma once

// TLocatieMut: the window of the auction centres (LOCATIE). Centres are
// changed here, never added or deleted (new centres come from the data
// conversions): the key must be an existing centre, the mailbox addresses
// must be valid e-mail addresses, and the image-service password (field 16,
// tab "Beeldveilen") is masked. Window thread only; the worker is owned by
// its window.

#include "windows/ui/record_edit.h"
#include "windows/ui/shown_record.h"

#include <QStringList>

// The grid of the tab "Bedrijfslocatie - Administratienummers" (field 17)
// lives with the logistics windows, which bind it here at start-up; while
// none is bound the window has no such tab.
void SetLocationAdminGridClass(TTblCtrlClass tableClass);
TTblCtrlClass LocationAdminGridClass();

class TLocatieMut : public TAlgMut {
    Q_OBJECT
public:
    TLocatieMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    // Another centre is shown only when the embedded tables may be left
    // (each asks to save its changed rows); when one refuses, the fields of
    // the centre shown come back and its key stays.
    void LoadRecord(TDbfTb &table) override;
    // The record, then the rows of the embedded tables; false when one of
    // them fails.
    bool WriteRecord() override;
    void ClearFields(int first, int last) override;

private:
    // The centre shown, kept while an embedded table may not be left.
    TShownRecord m_shownRecord;

    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
};
