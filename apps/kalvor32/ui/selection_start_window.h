#pragma once

// Starting a selection by its code: the definition's header is looked up
// ("Selectie <code> Niet Gevonden" in the message window when it is gone)
// and the run's job window opens at a tenth of the owner's size from its
// top left corner, titled "Uitvoeren Selectie : " and the description.
//
// A definition whose criteria ask values at run time opens the questions
// window (TSlvrgMut) at that place instead; it starts the run on Ok.
//
// Window thread only; the windows are MDI children of the owner form and
// own their jobs.

#include <QPointer>
#include <QString>
#include <QStringList>

#include "core/lists.h"

class QWidget;
class TAlgChldVen;

// True when a window was opened; the run window comes back in runWindow.
// runTop: where the run window's top goes in the owner form (a starter
// puts it under its own window); -1 for the place of the questions window.
bool StartSelectionRun(const QString &code, QWidget *ownerForm, QWidget *maker, QStringList &answers,
    QPointer<TAlgChldVen> &runWindow, QPointer<TAlgChldVen> &questionsWindow, int runTop = -1);

// The run's job window over a definition's header (parameters, item i =
// field i) with the answers, as an MDI child of ownerForm; true when it
// opened, the window in runWindow.
bool OpenSelectionRunWindow(QWidget *ownerForm, const QStringList &answers, const TStrList &parameters,
    const QString &title, int top, QWidget *maker, QPointer<TAlgChldVen> &runWindow);
