#pragma once

// The three ways PlonixKweker runs: as a program (RunMainBlock, called by
// main), and inside a host program that loads libplonixkweker.so and calls
// its entry points InitDll, Execute and ShutDown.

#include <QtGlobal>

#define PLONIX_EXPORT extern "C" __attribute__((visibility("default")))

// The program's main block; the exit code of the program.
int RunMainBlock(int argc, char **argv);
// Starts the helper threads of a windowed start (the font configuration read
// beside the window thread, program.cpp) before the static set-up and main,
// for RunMainBlock to take over: the program calls it from its
// pre-initialization array (main.cpp), with main's arguments, when only the
// C library may be relied on. Nothing is started for a
// batch run or the help text (any argument containing "background", "--help"
// or "-h"); RunMainBlock then starts them itself when it needs them.
void BeginStartUpWarmUp(int argc, char **argv);

// Binds the main window's take-over actions ("Conversie Priva ...") to the
// take-over data module. Part of the program's services, which every run
// installs before its start-up; the window tests install it the same way.
void InstallTakeOverRuns();

class TfrmMainPlonixKweker;

// What the subsystems hand the core before any start-up, a batch run's as
// well as the main window's: the company layer's answers (folders, status
// flags), the steps of the message-processing pass, the product, order and
// day-statement services, the print jobs behind the order windows, the
// printers' data-version steps and the printer layer behind the output
// stage. Each may be called again; nothing doubles. The program's own runs
// call it, and so do the tests that check what a user's program has.
void InstallProgramServices();
// What a made main window gets before its start-up: the standard dialogs,
// the code-table window classes and the company services of its start-up
// (the window's constructor has bound the parts of its menu).
void InstallMainWindowServices(TfrmMainPlonixKweker &window);

// The host's window (an X11 window id, 0 for none) becomes the owner of the
// program's windows; the icon (a file path as UTF-8, or none) its icon.
PLONIX_EXPORT void InitDll(quintptr hostWindow, const char *hostIcon);
// Runs the program once: a background pass, or the main window modally. The
// order text is UTF-8; none or empty for no order. Returns the exit code the
// program would have had (0 when it ran).
PLONIX_EXPORT int Execute(bool background, bool handHeld, bool order, const char *orderText);
// Releases the program's shared lists and fonts.
PLONIX_EXPORT void ShutDown();
