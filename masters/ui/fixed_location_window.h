#pragma once

// TVstLMut: the window of the fixed locations (VSTLOC), a buyer's permanent
// delivery points at an auction centre. It edits existing fixed locations
// only and never deletes; a location is saved only with its number and its
// country. Window thread only; the worker is owned by its window.

#include "windows/ui/record_edit.h"

#include <QStringList>

class TVstLMut : public TAlgMut {
    Q_OBJECT
public:
    TVstLMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
};
