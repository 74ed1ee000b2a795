#pragma once

// The routines behind the main window's job actions, bound by the code that
// does the work (the jobs of the main window, the administration windows,
// the windows of later subsystems).
//
// An action of kind Job (apps/plonixkweker/main_menu.h) runs the routine bound
// to its name; while none is bound the action stays disabled with a tooltip
// saying it is not part of this build. Binding happens at program start,
// before the first EnableActions; a later binding replaces an earlier one.
// The sender is the action that was clicked (two actions may share one
// routine and tell themselves apart by it).
//
// Window thread only.

#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class TfrmMainPlonixKweker;

using TMainWindowJob = std::function<void(TfrmMainPlonixKweker &mainWindow, QAction *sender)>;

// `available`, when given, is asked whenever the actions are enabled: false
// keeps the action disabled as an unbound one (the job lacks a part of
// another subsystem).
void BindMainWindowJob(const QString &actionName, TMainWindowJob job, std::function<bool()> available = {});
// The routine of an action; empty when none is bound.
TMainWindowJob MainWindowJob(const QString &actionName);
// Bound, and its availability (when it has one) says yes.
bool MainWindowJobAvailable(const QString &actionName);
// Forgets a binding (tests).
void UnbindMainWindowJob(const QString &actionName);

// The tables a work window opens besides the table of its action, declared
// by its worker class when it binds itself. A window action whose table, or
// one of these, the data directory's dictionary does not define stays
// disabled as one that is not part of this build: the window would only
// tell the user that the definition was not found.
void DeclareWindowTables(const QString &workerClass, const QStringList &tableNames);
QStringList WindowTables(const QString &workerClass);
// The open data dictionary defines the table (has its "A   " record); false
// while no dictionary is open.
bool TableDefinedInDictionary(const QString &tableName);
// Every one of the tables is defined.
bool TablesDefinedInDictionary(const QStringList &tableNames);

// Binds the routines of this program's parts to the actions, and the
// control panel to the main window (main_actions_wiring.cpp); the main
// window's constructor calls it.
void WireMainWindowParts(TfrmMainPlonixKweker &mainWindow);

// The tooltip of an action that is not part of this build.
inline const char *const kNotAvailableInThisBuild = "Dit onderdeel is in deze versie nog niet beschikbaar.";
