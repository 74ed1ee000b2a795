#pragma once

// The main program's shared windows that the main block makes once, after
// the main window: the shared dialogs form GlobVens (core/ui/standard_dialogs.h,
// owned by the main window; its making fills the key pictures) and the web
// page window behind ShowWebPage. Window thread only.

class QWidget;

// Nothing happens for a second call while GlobVens lives.
void CreateStandardDialogs(QWidget *mainWindow);
