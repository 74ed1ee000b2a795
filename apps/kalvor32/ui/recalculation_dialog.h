#pragma once

// TVmFctMut: the small dialog in which the record browser asks how to
// recalculate the values of one column: the factor to multiply by, the
// number of decimals to round to, and whether results of zero are left
// blank. A record window of the framework (TAlgMut) with three rows of its
// own that stores nothing; "Ok" hands the three texts to the caller's
// callback (as its key values) and closes. Closing it otherwise asks
// nothing and calls nothing back: the browser's data stay as they were.
//
// Window thread only; the worker is owned by its window.

#include "windows/ui/record_edit.h"

class TVmFctMut : public TAlgMut {
    Q_OBJECT
public:
    // keyValues: the starting factor, decimals and answer.
    TVmFctMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
        const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void Save() override;
    bool FormCloseQuery() override;

    // The decimals row as it is shown after leaving it: a whole number
    // right-aligned in 3 (a fraction rounded half away from zero, a text
    // that is no number 0); blank stays blank.
    static QString DecimalsText(const QString &text);

private:
    bool RowCorrect(int field);

    TOnChosen m_result;
};

// Binds this dialog as the record browser's recalculation question: it
// opens in the browser's work area at the given point and the browser waits
// for its "Ok" (the answers taken over) or its closing (nothing changes).
void BindRecalculationDialog();
