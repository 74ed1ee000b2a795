#pragma once

// The two generic record windows of the plain code tables (a code and a few
// describing fields): every field of the table they are given, in table
// order, on the first page, driven by the data dictionary alone. The table
// registry names them as the edit class of these tables, and the main menu
// opens them as maintenance windows. TStdcMut shows the code (field 1) 1.2
// times as wide as its dictionary width; TStdMut as it is.
//
// Open mode 0 is a maintenance window that stays open for the next record,
// with a search button at the code. Any other open mode edits the record
// with the given key (KeyCount values), captioned "Muteren  " or
// "Verwijderen  " + the table's description, closes after saving or
// deleting and reports through onChosen. When a step fails (the table does
// not open, its definition does not match, the user has no right on it)
// the window closes before it shows.
//
// Window thread only; the workers are owned by their windows.

#include "windows/ui/record_edit.h"

#include <QStringList>

class TStdMut : public TAlgMut {
    Q_OBJECT
public:
    TStdMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
            const QString &caption, const QStringList &keyValues, int keyCount, quint16 kindWord,
            TOnChosen onChosen);

protected:
    // The width factor of the code field; 0 leaves the dictionary's width.
    TStdMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
            const QString &caption, const QStringList &keyValues, int keyCount, quint16 kindWord,
            TOnChosen onChosen, double codeWidthFactor);

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, int keyCount, quint16 kindWord, TOnChosen onChosen,
               double codeWidthFactor);
};

class TStdcMut : public TStdMut {
    Q_OBJECT
public:
    static constexpr double kCodeWidthFactor = 1.2;
    TStdcMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, int keyCount, quint16 kindWord,
             TOnChosen onChosen);
};

// Binds "TStdMut" and "TStdcMut" in the edit-class registry
// (windows/ui/edit_class_registry.h); the program calls it at start-up.
void BindCodeTableClasses();
