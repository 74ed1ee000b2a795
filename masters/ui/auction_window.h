#pragma once

// TVeilMut: the window of the auctions (VEILING): an auction's name, and on
// two tabs its letter types (TBrfTTbl, field 6, "Brief Typen") and its
// delivery-note number series (TBrfRTbl, field 4, "Brief reeks").
//
// Auctions are changed here, never added: the key must be an existing
// auction (new auctions come from the data conversions). An auction still
// carried by a company, letter type, day statement, acknowledgement, auction
// centre or auction group is not deleted.
//
// Another auction is shown only when both tabs may be left (each asks to
// save its changed rows); when one refuses, the auction shown stays. When
// another workstation holds the rows of a tab (its lock item), the auction
// is not shown here. A save writes the record and then both tabs; it fails
// (and the window keeps what was typed) when one of them fails.
//
// Opened for one auction (a key given; also kind 10, the letter editing of
// the delivery-note printing, with its own caption) it starts on the letter
// types and closes after saving.
//
// Window thread only; the worker is owned by its window.

#include "windows/ui/record_edit.h"
#include "windows/ui/shown_record.h"

#include <QStringList>

class TVeilMut : public TAlgMut {
    Q_OBJECT
public:
    TVeilMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    bool MayDelete() override;
    void ClearFields(int first, int last) override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    // Both tabs hold the rows of the auction shown.
    bool TabsLoadedFor(const QString &auction) const;

    // The auction shown, kept while a tab may not be left.
    TShownRecord m_shownRecord;
};
