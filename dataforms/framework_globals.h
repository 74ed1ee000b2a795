#pragma once

// The data-form framework's process-wide settings object (Globals).
//
// Every newer window reads it: the user under whom window layouts are stored
// and loaded, the font size of the windows, the number of decimals of
// numeric display formats, and the slot of the image server that the main
// program's photo functions fill on first use and keep for the run.
//
// The main program sets UserName to "PLONIX" when it works with a system
// database and leaves it empty otherwise. The font actions of the windows
// change FontSize for the whole process; windows opened later take it over.
//
// Who may change another user's stored window settings (or the "DEFAULT"
// ones) is asked of MayAdministerWindowSettings; a program installs it from
// its own rights. Without it nobody may: a program that keeps no rights
// cannot let any user overwrite somebody else's layout.
//
// Window thread only. The object lives from its first use to program end;
// the image server is released before the rest of it.

#include <QString>

#include <functional>
#include <memory>

class TGlobals {
public:
    TGlobals() = default;
    ~TGlobals();
    TGlobals(const TGlobals &) = delete;
    TGlobals &operator=(const TGlobals &) = delete;

    // The user under whom window layouts are stored and loaded.
    QString UserName;
    // Font size of every newer window, kept between kMinFontSize and
    // kMaxFontSize by the font actions.
    int FontSize = 8;
    // Decimals of numeric display formats.
    int Decimals = 2;
    // The cached image-management server; empty until the first photo
    // request that asks for the shared connection.
    std::shared_ptr<void> ImageServer;

    // True when the current user may save window settings for another user
    // or as the default. Empty: nobody may.
    std::function<bool()> MayAdministerWindowSettings;

    bool CanAdministerWindowSettings() const
    {
        return MayAdministerWindowSettings && MayAdministerWindowSettings();
    }

    static constexpr int kMinFontSize = 6;
    static constexpr int kMaxFontSize = 15;
};

// The one object, made on first use.
TGlobals &Globals();
