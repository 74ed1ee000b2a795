#pragma once

// ShowWebPage's window: the web page window "Internet" (TfrmInternet,
// apps/plonixkweker/web/web_page_window.h) lives in its own library with the
// browser engine, which is loaded the first time a page is shown, so that
// neither the program's start nor the other programs carry the engine.
// Where that library cannot be loaded the address goes to the desktop's
// browser and the reason is told.

#include <QString>

// The file name of the window's library ("libplonixwebpage.so").
QString WebPageLibraryName();
// The folder the library is looked for in: that of the main program's
// library (the programs' folder).
QString WebPageLibraryFolder();

// Before the application object exists: the browser engine, loaded later,
// shares its graphics contexts with the windows, which Qt must know when it
// starts.
void PrepareWebPageWindowBeforeApplication();

// ShowWebPage then shows the window modally over its owner.
void InstallWebPageWindow();
