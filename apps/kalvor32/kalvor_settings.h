#pragma once

// Kalvor32.INI: the tool's settings file, and the history of definitions
// directories.
//
// The file lies in the user's configuration folder (the Windows folder's
// place, GetWindowsDirectory) under the name "Kalvor32.INI". Sections:
//
//   Progs/IniFile             the INI file last chosen in the menu
//   MainWindow                Left, Top, Width, Height (written only while
//                             the window is in its normal state)
//   DirHistory/1..4           earlier definitions directories, newest first
//   Fonts                     MutFont, ZoekFont ("name,size,style"); a font
//                             that is not installed is passed over
//   BestDefs/Directory        the definitions directory
//   BestDirs/<key>            the directory list (the section is rewritten)
//
// "Lees uit INI - Bestand" and "Schrijf in INI - Bestand" use only Fonts,
// BestDefs and BestDirs (TIniSections::Exchange).
//
// Paths are Linux paths. A drive-letter or UNC path (a file copied from a
// Windows installation) in BestDefs or BestDirs is reported with the path
// rule's message and left out: no directory is guessed from it. Writes go to
// a temporary name that replaces the file (platform/ini). Window thread only.

#include "core/globals.h"

#include <QString>
#include <QStringList>

#include <optional>

inline constexpr int kHistoryEntries = 4;

struct TKalvorSettings {
    QString iniFile; // Progs/IniFile
    std::optional<int> left, top, width, height;
    bool windowNormal = true; // the window's state when written
    QStringList history; // at most kHistoryEntries, newest first
    QString definitionsDirectory;
    // "KEY=directory" lines.
    QStringList directories;
};

enum class TIniSections { All, Exchange };

// The settings file of the tool: GetWindowsDirectory() + "Kalvor32.INI"
// (found case-insensitively when it exists).
QString KalvorIniPath();

// Reads the file into settings; the fonts go into WindowFont and SearchFont
// when installed (SetFontInstalledCheck of core/settings_file.h). A missing
// file leaves every value as it was; false, with the reason shown, when an
// existing file cannot be read.
bool ReadKalvorSettings(const QString &fileName, TIniSections sections, TKalvorSettings &settings);
// Writes the sections; the fonts from WindowFont and SearchFont. False, with
// "Schrijven naar <file> Niet Mogelijk" shown, when the file cannot be
// written.
bool WriteKalvorSettings(const QString &fileName, TIniSections sections, const TKalvorSettings &settings);

// The history after the definitions directory changed from `previous` to
// `taken`: `previous` at the top; when it was at the top already nothing
// moves; when it stood lower it leaves its old place; when it was not listed
// but `taken` was, `taken` leaves its place; otherwise the last entry drops
// off. Two names are one directory when the file system says so
// (plonix::os::SameDirectory): on Linux "Data" and "DATA" are two.
QStringList HistoryAfterSwitch(const QStringList &history, const QString &previous, const QString &taken);

// A directory from the user or a settings file with a trailing "/"; a
// Windows path gives an empty text after the path rule's message.
QString DirectoryWithSlash(const QString &directory);
