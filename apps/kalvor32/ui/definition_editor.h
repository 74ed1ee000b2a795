#pragma once

// TDbfsMut: the definition editor, one record of the data dictionary DBFS at
// a time (core/tables/dictionary.h). A record window of the framework
// (TAlgMut) whose rows the dictionary's own description of DBFS gives, in
// the order BESTNAAM, SRTREC, DIVNAAM, VELDLENGTE, OMSCHRYVIN, KOLOMSCHR,
// SRTVELDOFI, WVLDMUTBLK, DELBLK. Saving writes by the key (table name,
// record kind); deleting is the framework's delete with its reference
// check.
//
// Leaving a key row shows the table's description beside the name, or
// "(nieuw bestand)", "(nieuw record)" beside a kind the table does not have
// yet, loads an existing record, and sets the explanation labels of the
// other rows by record kind (A table, F field, I index). The name row
// searches the dictionary (not in a window for one record).
//
// Window thread only; the worker is owned by its window.

#include "windows/ui/record_edit.h"

class TDbfsMut : public TAlgMut {
    Q_OBJECT
public:
    TDbfsMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
        const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(
        QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText) override;

    // The explanation label of a row for a record kind (the SRTREC text,
    // blanks kept); empty for the key rows and unknown kinds.
    static QString KindLabel(int field, const QString &recordKind);
    // The rows in their order of display.
    static const std::vector<int> &RowOrder();

private:
    void ShowKindLabels();
    QString TableRecordDescription(const QString &tableName, bool &found);
};

// Binds "TDbfsMut" and "TDrggMutKlv" in the edit-class registry: the search
// windows open them for a chosen record of DBFS and DRKGEG.
void BindKalvorWindowClasses();
