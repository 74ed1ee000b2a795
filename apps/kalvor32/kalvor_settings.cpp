/*
 * Moves the tool's settings between the INI file and TKalvorSettings, and keeps the short history
 * of definitions directories. The two fonts are not part of that struct: reading and writing use
 * the globals WindowFont and SearchFont. Directories that are read pass through
 * DirectoryFromSetting, so they come out with a closing slash or empty. Both directions skip
 * Progs, MainWindow and DirHistory unless all sections are asked for.
 */
#include "apps/kalvor32/kalvor_settings.h"

#include "core/general/file_functions.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"
#include "platform/os/same_directory.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

const QString kProgs = u"Progs"_s;
const QString kMainWindow = u"MainWindow"_s;
const QString kDirHistory = u"DirHistory"_s;
const QString kFonts = u"Fonts"_s;
const QString kBestDefs = u"BestDefs"_s;
const QString kBestDirs = u"BestDirs"_s;

// A directory of the settings file; a Windows path is reported with where it
// stood and read as nothing.
QString DirectoryFromSetting(const QString &value, const QString &where, const QString &fileName)
{
    QString path;
    try {
        path = plonix::os::LinuxPathFromSetting(value);
    } catch (const plonix::os::WindowsPathError &error) {
        // The empty result tells the callers to leave the entry out; the message names the section
        // and key, so the user can find the line in the file.
        ShowGlyphMessage(3, error.Message(), QStringList { where + u" in "_s + fileName }, 10);
        return QString();
    }
    if (path.isEmpty())
        return QString();
    // "/data" becomes "/data/", while "/data/" stays as it is, so callers can append a file name
    // directly.
    return path.endsWith(u'/') ? path : path + u'/';
}

// A font of the file replaces the current one only when its family is
// installed: a Windows font name the machine lacks keeps the default.
void ReadFont(const plonix::ini::IniFile &ini, const QString &key, std::optional<TFontDescription> &font)
{
    const std::optional<TFontDescription> read = FontDescriptionFromText(ini.ReadString(kFonts, key, QString()));
    if (read && FontIsInstalled(read->family))
        font = read;
}

} // namespace

QString KalvorIniPath() { return plonix::os::ResolvePath(GetWindowsDirectory(), u"Kalvor32.INI"_s); }

QString DirectoryWithSlash(const QString &directory) { return DirectoryFromSetting(directory, QString(), QString()); }

bool ReadKalvorSettings(const QString &fileName, TIniSections sections, TKalvorSettings &settings)
{
    plonix::ini::IniFile ini(fileName);
    // Tested before the first assignment, so an unreadable file changes neither the settings nor
    // the fonts.
    if (!ini.LoadStatus().IsOk()) {
        ShowGlyphMessage(3, ini.LoadStatus().Message(), QStringList { fileName }, 10);
        return false;
    }
    const bool all = sections == TIniSections::All;
    if (all) {
        settings.iniFile = ini.ReadString(kProgs, u"IniFile"_s, settings.iniFile);
        // A key that is absent leaves its optional alone. An optional that is still empty is later
        // skipped by WriteKalvorSettings, so no made-up 0 ends up in the file as a position.
        const auto readInt = [&](const QString &key, std::optional<int> &value) {
            if (ini.ValueExists(kMainWindow, key))
                value = ini.ReadInteger(kMainWindow, key, value.value_or(0));
        };
        readInt(u"Left"_s, settings.left);
        readInt(u"Top"_s, settings.top);
        readInt(u"Width"_s, settings.width);
        readInt(u"Height"_s, settings.height);
        QStringList history;
        for (int i = 1; i <= kHistoryEntries; ++i) {
            const QString entry = ini.ReadString(kDirHistory, QString::number(i), QString()).trimmed();
            if (entry.isEmpty())
                continue;
            // Blank and refused entries close up: with only 1 and 3 usable the history has two
            // entries, and the next full write numbers them 1 and 2.
            const QString directory = DirectoryFromSetting(entry, u"[DirHistory] "_s + QString::number(i), fileName);
            if (!directory.isEmpty())
                history.append(directory);
        }
        settings.history = history;
    }
    ReadFont(ini, u"MutFont"_s, WindowFont);
    ReadFont(ini, u"ZoekFont"_s, SearchFont);

    // Without the key the current directory stays; with a key that holds a Windows path it becomes
    // empty.
    if (ini.ValueExists(kBestDefs, u"Directory"_s)) {
        settings.definitionsDirectory = DirectoryFromSetting(
            ini.ReadString(kBestDefs, u"Directory"_s, QString()), u"[BestDefs] Directory"_s, fileName);
    }
    if (ini.SectionExists(kBestDirs)) {
        QStringList directories;
        for (const QString &key : ini.ReadSection(kBestDirs)) {
            const QString value = ini.ReadString(kBestDirs, key, QString());
            // A key without a directory is kept as "KEY=", so it survives the next rewrite of the
            // section. A key whose path is refused drops out of the list altogether.
            if (value.trimmed().isEmpty()) {
                directories.append(key + u'=');
                continue;
            }
            const QString directory = DirectoryFromSetting(value, u"[BestDirs] "_s + key, fileName);
            if (!directory.isEmpty())
                directories.append(key + u'=' + directory);
        }
        settings.directories = directories;
    }
    return true;
}

bool WriteKalvorSettings(const QString &fileName, TIniSections sections, const TKalvorSettings &settings)
{
    plonix::ini::IniFile ini(fileName);
    if (sections == TIniSections::All) {
        ini.WriteString(kProgs, u"IniFile"_s, settings.iniFile);
        // For a window that is not in its normal state the four keys are not touched, so those
        // sizes do not replace the ones stored for the normal window.
        if (settings.windowNormal) {
            if (settings.left)
                ini.WriteInteger(kMainWindow, u"Left"_s, *settings.left);
            if (settings.top)
                ini.WriteInteger(kMainWindow, u"Top"_s, *settings.top);
            if (settings.width)
                ini.WriteInteger(kMainWindow, u"Width"_s, *settings.width);
            if (settings.height)
                ini.WriteInteger(kMainWindow, u"Height"_s, *settings.height);
        }
        // Erased first because the new history may be shorter: with four entries stored and two to
        // write, the old 3 and 4 would otherwise remain.
        ini.EraseSection(kDirHistory);
        int number = 0;
        for (const QString &entry : settings.history) {
            if (number == kHistoryEntries)
                break;
            ini.WriteString(kDirHistory, QString::number(++number), entry);
        }
    }
    // A font that is not set writes nothing, which leaves its key in the file alone.
    if (WindowFont)
        ini.WriteString(kFonts, u"MutFont"_s, FontDescriptionToText(*WindowFont));
    if (SearchFont)
        ini.WriteString(kFonts, u"ZoekFont"_s, FontDescriptionToText(*SearchFont));
    ini.WriteString(kBestDefs, u"Directory"_s, settings.definitionsDirectory);
    // Writing alone would not remove keys that have gone from the list, hence the erase.
    ini.EraseSection(kBestDirs);
    for (const QString &line : settings.directories) {
        // The first "=" divides key and directory, so "A=/x=y/" gives key A and "/x=y/". Lines
        // without "=" (-1) or with an empty key (0) are skipped; "KEY=" is written with an empty
        // value.
        const qsizetype at = line.indexOf(u'=');
        if (at <= 0)
            continue;
        ini.WriteString(kBestDirs, line.left(at), line.mid(at + 1));
    }
    // The outcome of all the writes above is known only here; the settings in memory are the same
    // whether it succeeds or not.
    if (!ini.UpdateFile().IsOk()) {
        ShowGlyphMessage(3, u"Schrijven naar "_s + fileName + u" Niet Mogelijk"_s, QStringList(), 10);
        return false;
    }
    return true;
}

QStringList HistoryAfterSwitch(const QStringList &history, const QString &previous, const QString &taken)
{
    QStringList result = history;
    // No directory was in use before the switch, so there is nothing to remember.
    if (previous.isEmpty())
        return result;
    const auto find = [&](const QString &directory) {
        for (int i = 0; i < result.size(); ++i) {
            if (plonix::os::SameDirectory(result[i], directory))
                return i;
        }
        return -1;
    };
    const int at = find(previous);
    if (at == 0)
        return result;
    // Moving up: A, B, C, D with previous C gives C, A, B, D. The taken directory is not looked at
    // in this case and keeps its place if listed.
    if (at > 0) {
        result.removeAt(at);
    } else {
        // With A, B, C, D, previous E and taken B the result is E, A, C, D. If the taken directory
        // is not listed either, nothing is removed here and the trimming below drops D.
        const int takenAt = find(taken);
        if (takenAt >= 0)
            result.removeAt(takenAt);
    }
    // Comes after the removal, since the indexes found above hold for the list without the new
    // first entry.
    result.prepend(previous);
    while (result.size() > kHistoryEntries)
        result.removeLast();
    return result;
}
