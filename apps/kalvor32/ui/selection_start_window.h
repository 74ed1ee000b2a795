#pragma once

// Starting a selection by its code: the definition's header is looked up
// ("Selectie <code> Niet Gevonden" in the message window when it is gone)
// and the run's job window opens at a tenth of the owner's size from its
// top left corner, titled "Uitvoeren Selectie : " and the description.
//
// A definition whose criteria ask values at run time needs the questions
// window first; that window is not in this version, and such a start says
// so ("Dit onderdeel is in deze versie nog niet beschikbaar.") and opens
// nothing.
//
// Window thread only; the windows are MDI children of the owner form and
// own their jobs.

#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;
class TAlgChldVen;

// True when a window was opened; the run window comes back in runWindow.
bool StartSelectionRun(const QString &code, QWidget *ownerForm, QWidget *maker, QStringList &answers,
    QPointer<TAlgChldVen> &runWindow, QPointer<TAlgChldVen> &questionsWindow);
