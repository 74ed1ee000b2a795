#pragma once

// TBtwgMut: the window of the VAT groups (BTWGRP). A group combines three
// VAT codes of BTWCODE, whose percentages invoice printing puts on the
// order in this order; a relation carries a group. Window thread only; the
// worker is owned by its window.

#include "windows/ui/record_edit.h"

#include <QStringList>

class TBtwgMut : public TAlgMut {
    Q_OBJECT
public:
    TBtwgMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    // Shows the descriptions of the group's three codes beside them.
    void LoadRecord(TDbfTb &table) override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    // True when BTWCODE holds the code; its description in `description`.
    bool FindVatCode(const QString &code, QString &description);
};
