#pragma once

// The data-form framework's process-wide settings object (Globals).
//
// The newer windows store their layouts per user under UserName; the main
// program sets it to "PLONIX" when it works with a system database. The
// rest of the framework's settings (translation, the window-settings store)
// join this object as those windows are built.

#include <QString>

class TGlobals {
public:
    // The user under whom window layouts are stored and loaded.
    QString UserName;
};

// The one object, made on first use.
TGlobals &Globals();
