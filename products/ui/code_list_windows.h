#pragma once

// The record windows of the sector's code lists, each a simple master
// window (simple_master_window.h): the VBN product groups (TPrgrpMut over
// VBNPGRP), the crops (TGwsMut over GEWAS: a cultivar, a genus and a species
// of that genus) and the species (TSrtMut over SOORT). The constructors take
// the record window's arguments; open mode 0 is a maintenance window that
// stays open, any other edits the record of the key values and closes after
// its save or delete. Window thread only; the workers are owned by their
// windows.

#include "products/ui/simple_master_window.h"

class TPrgrpMut : public TSimpleMasterMut {
    Q_OBJECT
public:
    TPrgrpMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
              const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
};

class TGwsMut : public TSimpleMasterMut {
    Q_OBJECT
public:
    TGwsMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
            const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    void LoadRecord(TDbfTb &table) override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;

private:
    // The genus the species belongs to: a changed genus empties the species.
    QString m_genus;
};

class TSrtMut : public TSimpleMasterMut {
    Q_OBJECT
public:
    TSrtMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
            const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    void LoadRecord(TDbfTb &table) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
};

// Binds "TPrgrpMut", "TGwsMut", "TSrtMut", "TPrvbnMut", "TSKnmrkMut" and "TTeeltMut" in the edit-class
// registry; the program calls it at start-up.
void BindProductCodeListWindowClasses();
