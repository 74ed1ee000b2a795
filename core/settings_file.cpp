/*
 * Moves the workstation's settings between the INI file and the program, partly through globals
 * such as DataDirectory and the fonts, partly through the TProgramSettings the caller hands in.
 * ReadWriteSettings is the way in: mode 1 runs the Read helpers, mode 2 the Write helpers. Both
 * sides spell out their keys themselves, so a key renamed on one side must be renamed on the
 * other. SettingsFilePath builds on ProgramBaseName, so a replacement name has to be set before
 * the path is asked for. The font check likewise has to be installed before mode 1, because
 * without it unknown families are accepted.
 */
#include "core/settings_file.h"

#include "core/command_line.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/table_list.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// Starts empty and is exactly five characters long once the settings have been read.
QString CurrentLocationCode;
QString SupplierEdiId = QStringLiteral("WQK");

namespace {

// While this is empty, ProgramBaseName works the name out from the path of the running program.
QString g_programBaseName;
TFontInstalledCheck g_fontInstalled;

// Stands in when MutFont is missing or blank, and is written when WindowFont holds no font.
const QString kDefaultEditFont = QStringLiteral("MS Sans Serif,8,Normaal");

// An empty path stays empty, because a slash added to it would turn "nothing set" into the root
// folder. "/data" becomes "/data/".
QString WithSlash(const QString &path) {
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) {
        return path;
    }
    return path + QLatin1Char('/');
}

// A folder named in the settings file as a Linux path ending in "/", found
// on disk without regard to case; empty for a blank value and for a Windows
// path, which is reported.
QString FolderFromSetting(const QString &value, const QString &fileName, const QString &where) {
    QString linuxPath;
    try {
        linuxPath = plonix::os::LinuxPathFromSetting(value);
    } catch (const plonix::os::WindowsPathError &error) {
        // After the report the value is treated like a blank one, so callers need only test for an
        // empty result.
        ShowGlyphMessage(3, error.Message(), QStringList{where + QStringLiteral(" in ") + fileName}, 10);
        return QString();
    }
    if (linuxPath.isEmpty()) {
        return QString();
    }
    // The base is the program folder, not the working directory the program was started from.
    return WithSlash(plonix::os::ResolvePath(plonix::os::ProgramDirectory(), linuxPath));
}

// Knows a data folder by its DBFS.DBF, which must be a file and not a folder of that name. An
// empty folder answers false before the disk is looked at.
bool HoldsDictionary(const QString &folder) {
    return !folder.isEmpty() && QFileInfo(plonix::os::ResolvePath(folder, QStringLiteral("DBFS.DBF"))).isFile();
}

// The hand-held layout has its own section, so saving one layout leaves the placement of the other
// as it was.
QString MainWindowSection(bool handHeld) {
    return handHeld ? QStringLiteral("PDA_MainWindow") : QStringLiteral("MainWindow");
}

QString FontsSection(bool handHeld) {
    return handHeld ? QStringLiteral("PDA_Fonts") : QStringLiteral("Fonts");
}

bool FontInstalled(const QString &family) { return !g_fontInstalled || g_fontInstalled(family); }

// Sets the font from the text when its family is installed; a blank text or
// an unknown family leaves it.
void ApplyFontText(const QString &text, std::optional<TFontDescription> &font) {
    const std::optional<TFontDescription> read = FontDescriptionFromText(text);
    if (read && FontInstalled(read->family)) {
        font = *read;
    }
}

// Settles DataDirectory first, because the list built afterwards begins with it. The configured
// folder wins if it holds a dictionary, then the program folder under the same test, and last
// comes Data/ below the program folder. That last one is taken without a test, so callers cannot
// conclude that a dictionary is there.
void ReadDataDirectory(const plonix::ini::IniFile &ini, QStringList *directoryList) {
    const QString fileName = ini.FileName();
    // When the key is missing, the DataDirectory already set is tried as the configured folder.
    const QString configured =
        FolderFromSetting(ini.ReadString(QStringLiteral("BestDefs"), QStringLiteral("Directory"), DataDirectory),
                          fileName, QStringLiteral("[BestDefs] Directory"));
    if (HoldsDictionary(configured)) {
        DataDirectory = configured;
    } else {
        const QString programFolder = WithSlash(plonix::os::ProgramDirectory());
        DataDirectory = HoldsDictionary(programFolder)
                            ? programFolder
                            : WithSlash(plonix::os::ResolvePath(programFolder, QStringLiteral("Data/")));
    }

    if (directoryList == nullptr) {
        return;
    }
    directoryList->clear();
    for (const QString &line : ini.ReadSectionValues(QStringLiteral("BestDefsExtra"))) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        // Everything after the first "=" is the folder, so a path that itself holds "=" stays
        // whole. The key serves the report only.
        const QString folder = FolderFromSetting(line.section(QLatin1Char('='), 1), fileName,
                                                 QStringLiteral("[BestDefsExtra] ") + key);
        if (!folder.isEmpty()) {
            directoryList->append(folder);
        }
    }
    // The current directory may also be listed as an extra one. Taking it out before putting it in
    // front gives it a single place: with /a/ current, the list /b/, /a/, /c/ becomes /a/, /b/,
    // /c/. The comparison relies on the closing slash that both sides carry.
    directoryList->removeAll(DataDirectory);
    directoryList->prepend(DataDirectory);
}

// The numbers already in settings are the defaults, so a missing key changes nothing there. The
// state differs: a missing Window key reads as MAXIMUM, while a text that is present but unknown
// leaves the state alone.
void ReadWindowPlacement(const plonix::ini::IniFile &ini, bool handHeld, TProgramSettings &settings) {
    const QString section = MainWindowSection(handHeld);
    TWindowPlacement &w = settings.window;
    w.left = ini.ReadInteger(section, QStringLiteral("Left"), w.left);
    w.top = ini.ReadInteger(section, QStringLiteral("Top"), w.top);
    w.width = ini.ReadInteger(section, QStringLiteral("Width"), w.width);
    w.height = ini.ReadInteger(section, QStringLiteral("Height"), w.height);
    const QString state = ini.ReadString(section, QStringLiteral("Window"), QStringLiteral("MAXIMUM")).toUpper();
    if (state == QLatin1String("MAXIMUM")) {
        w.state = TWindowState::Maximised;
    } else if (state == QLatin1String("MINIMUM")) {
        w.state = TWindowState::Minimised;
    } else if (state == QLatin1String("NORMAAL")) {
        w.state = TWindowState::Normal;
    }
    const QString bar = ini.ReadString(section, QStringLiteral("Taakbalk"), QStringLiteral("ZICHTBAAR")).toUpper();
    // The hand-held layout has no visible bar, whatever its section says.
    w.speedBarVisible = !handHeld && bar == QLatin1String("ZICHTBAAR");
}

void ReadFonts(const plonix::ini::IniFile &ini, bool handHeld) {
    const QString section = FontsSection(handHeld);
    QString editFont = ini.ReadString(section, QStringLiteral("MutFont"), kDefaultEditFont);
    // The default given to ReadString covers a missing key; this covers a key that is present
    // without a value.
    if (IsBlank(editFont)) {
        editFont = kDefaultEditFont;
    }
    ApplyFontText(editFont, WindowFont);
    // These two have no default font: a missing or blank key leaves SearchFont and MemoFont as
    // they were, possibly unset.
    ApplyFontText(ini.ReadString(section, QStringLiteral("ZoekFont"), QString()), SearchFont);
    ApplyFontText(ini.ReadString(section, QStringLiteral("MemoFont"), QString()), MemoFont);
}

// Rebuilds the list from [BestDirs], emptied first so that a key removed from the file does not
// linger after a second read. Entries keep the form key=value.
void ReadDirectoryKeys(const plonix::ini::IniFile &ini) {
    if (!DirectoryKeys) {
        DirectoryKeys = std::make_unique<TStrList>();
    }
    DirectoryKeys->Clear();
    for (const QString &line : ini.ReadSectionValues(QStringLiteral("BestDirs"))) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const QString value = line.section(QLatin1Char('='), 1);
        // Asked beforehand because LinuxPathFromSetting throws on a Windows path, and an exception
        // here would break off the rest of the reading. FolderFromSetting is then called for its
        // message alone; its result is dropped.
        if (plonix::os::IsWindowsPath(value)) {
            // Kept as it stands: the table layer refuses a Windows folder, so
            // the tables of this key are never looked for elsewhere.
            FolderFromSetting(value, ini.FileName(), QStringLiteral("[BestDirs] ") + key);
            DirectoryKeys->Add(line);
            continue;
        }
        DirectoryKeys->Add(key + QLatin1Char('=') + plonix::os::LinuxPathFromSetting(value));
    }
}

void ReadMiscellaneous(const plonix::ini::IniFile &ini, TProgramSettings &settings) {
    const QString section = QStringLiteral("Diversen");
    CurrentCompanyNumber = ini.ReadString(section, QStringLiteral("Bedryfsnr"), CurrentCompanyNumber).left(10);
    const QString location = ini.ReadString(section, QStringLiteral("Bedryfsloc"), CurrentLocationCode);
    // Brings the code to exactly five characters. A longer one loses its end and a shorter one
    // gets blanks in front, so "12" becomes three blanks followed by "12".
    CurrentLocationCode = location.size() > 5 ? location.left(5) : location.rightJustified(5, QLatin1Char(' '));
    SupplierEdiId =
        ini.ReadString(section, QStringLiteral("LeverancierEdiIdentificatie"), SupplierEdiId).left(30);
    // A key that was emptied by hand gets the default back here.
    if (IsBlank(SupplierEdiId)) {
        SupplierEdiId = QStringLiteral("WQK");
    }
    // Read as text and rounded, so a number with decimals still gives a whole station number.
    WorkstationNumber =
        int(RoundToInteger(TextToFloat(ini.ReadString(section, QStringLiteral("Station"), QStringLiteral("0")))));
    settings.dataVersion = ini.ReadString(section, QStringLiteral("Versie"), settings.dataVersion);
}

void WriteWindowPlacement(plonix::ini::IniFile &ini, bool handHeld, const TProgramSettings &settings) {
    const QString section = MainWindowSection(handHeld);
    const TWindowPlacement &w = settings.window;
    switch (w.state) {
    case TWindowState::Normal:
        ini.WriteInteger(section, QStringLiteral("Left"), w.left);
        ini.WriteInteger(section, QStringLiteral("Top"), w.top);
        ini.WriteInteger(section, QStringLiteral("Width"), w.width);
        ini.WriteInteger(section, QStringLiteral("Height"), w.height);
        break;
    // A maximised window is stored with the primary screen less 4 as its size, not with its own:
    // 1920 by 1080 gives 1916 by 1076. The caller must therefore have filled settings.screen
    // before writing.
    case TWindowState::Maximised:
        ini.WriteInteger(section, QStringLiteral("Left"), w.left);
        ini.WriteInteger(section, QStringLiteral("Top"), w.top);
        ini.WriteInteger(section, QStringLiteral("Width"), settings.screen.screenWidth - 4);
        ini.WriteInteger(section, QStringLiteral("Height"), settings.screen.screenHeight - 4);
        break;
    // Position and size are not written, so those of the last normal or maximised save stay in the
    // file.
    case TWindowState::Minimised:
        break;
    }
    const QString state = w.state == TWindowState::Maximised   ? QStringLiteral("MAXIMUM")
                          : w.state == TWindowState::Minimised ? QStringLiteral("MINIMUM")
                                                               : QStringLiteral("NORMAAL");
    ini.WriteString(section, QStringLiteral("Window"), state);
    ini.WriteString(section, QStringLiteral("Taakbalk"),
                    w.speedBarVisible ? QStringLiteral("ZICHTBAAR") : QStringLiteral("ONZICHTBAAR"));
}

void WriteFonts(plonix::ini::IniFile &ini, bool handHeld) {
    const QString section = FontsSection(handHeld);
    const auto text = [](const std::optional<TFontDescription> &font) {
        return font ? FontDescriptionToText(*font) : QString();
    };
    // An unset WindowFont is stored as the default text. The other two are stored as an empty
    // text, which leaves the font alone when it is read back.
    ini.WriteString(section, QStringLiteral("MutFont"), WindowFont ? text(WindowFont) : kDefaultEditFont);
    ini.WriteString(section, QStringLiteral("ZoekFont"), text(SearchFont));
    ini.WriteString(section, QStringLiteral("MemoFont"), text(MemoFont));
}

void WriteMiscellaneous(plonix::ini::IniFile &ini, const TProgramSettings &settings) {
    const QString section = QStringLiteral("Diversen");
    ini.WriteString(section, QStringLiteral("Bedryfsnr"), CurrentCompanyNumber);
    // Written with its blanks; the reader trims them and aligns again.
    ini.WriteString(section, QStringLiteral("Bedryfsloc"), CurrentLocationCode);
    // Written under the key it is read from, so a value survives a restart.
    ini.WriteString(section, QStringLiteral("LeverancierEdiIdentificatie"), SupplierEdiId);
    ini.WriteString(section, QStringLiteral("Station"), QString::number(WorkstationNumber));
    ini.WriteString(section, QStringLiteral("Versie"), settings.dataVersion);
}

}  // namespace

QString ProgramBaseName() {
    if (!g_programBaseName.isEmpty()) {
        return g_programBaseName;
    }
    // completeBaseName cuts at the last dot only, so "Plonix.Test.exe" gives "Plonix.Test".
    return QFileInfo(plonix::os::ProgramFilePath()).completeBaseName();
}

void SetProgramBaseName(const QString &name) { g_programBaseName = name; }

QString SettingsFilePath() {
    const QString fileName = ProgramBaseName() + QStringLiteral(".INI");
    // When the user's folder cannot be determined, the path falls back to the program folder.
    if (HasCommandLineSwitch(QStringLiteral("TERMINALSERVER"))) {
        const QString userFolder = plonix::os::SpecialFolderPath(plonix::os::SpecialFolder::Config);
        if (!userFolder.isEmpty()) {
            return plonix::os::ResolvePath(userFolder, fileName);
        }
    }
    return plonix::os::ResolvePath(plonix::os::ProgramDirectory(), fileName);
}

// The position is moved before the size is cut, because the room that remains depends on the new
// left and top. With the default geometry, left 1500 and width 800 pass the right edge at 1920, so
// left becomes 1120 and the width is cut to 1920 - (8 + 1120 + 2) = 790. Downwards the limit is
// the height of a maximised window, not that of the screen.
void KeepWindowOnScreen(TWindowPlacement &w, const TScreenGeometry &screen) {
    const int right = screen.virtualLeft + screen.virtualWidth;
    const int bottom = screen.virtualTop + screen.maximisedHeight;
    w.left = std::max(w.left, screen.virtualLeft);
    if (w.left + w.width > right) {
        w.left = right - w.width;
        if (w.left < 1) {
            w.left = 0;
        }
    }
    w.top = std::max(w.top, screen.virtualTop);
    if (w.top + w.height > bottom) {
        w.top = bottom - w.height;
        if (w.top < 1) {
            w.top = 0;
        }
    }
    w.width = std::min(w.width, right - (2 * screen.frameWidth + w.left + 2));
    w.height = std::min(w.height, bottom - (2 * screen.frameHeight + w.top + 2));
}

bool ReadWriteSettings(int mode, bool handHeld, QStringList *directoryList, TProgramSettings &settings,
                       const QString &fileName) {
    plonix::ini::IniFile ini(fileName);
    if (mode == 1) {
        if (!ini.LoadStatus().IsOk()) {
            // Read as defaults, the data directory would be missing for
            // reasons nobody could see, and the settings written at close
            // would replace the file that could not be read.
            ShowMessageWindow(ini.LoadStatus().Message(), 10);
            return false;
        }
        ReadDataDirectory(ini, directoryList);
        ReadWindowPlacement(ini, handHeld, settings);
        ReadFonts(ini, handHeld);
        // Needs the placement just read as well as settings.screen, which the caller fills before
        // mode 1.
        KeepWindowOnScreen(settings.window, settings.screen);
        ReadDirectoryKeys(ini);
        ReadMiscellaneous(ini, settings);
        return true;
    }
    // Tested before the first write, so an unknown mode changes nothing.
    if (mode != 2) {
        return false;
    }
    WriteWindowPlacement(ini, handHeld, settings);
    WriteFonts(ini, handHeld);
    WriteMiscellaneous(ini, settings);
    // Stores the directory in use, not the text that was read. If the configured folder was passed
    // over, the fallback takes its place in the file.
    ini.WriteString(QStringLiteral("BestDefs"), QStringLiteral("Directory"), DataDirectory);
    if (!ini.UpdateFile().IsOk()) {
        ShowMessageWindow(QStringLiteral("Schrijven naar ") + ini.FileName() + QStringLiteral(" Niet Mogelijk"), 10);
        return false;
    }
    return true;
}

void SetFontInstalledCheck(TFontInstalledCheck check) { g_fontInstalled = std::move(check); }

bool FontIsInstalled(const QString &family) { return FontInstalled(family); }

// The size falls back to 8 when it is zero or negative, and the style is compared without regard
// to case: "Courier,0,vet" gives Courier, 8 points, bold. Any style other than "Vet" counts as not
// bold.
std::optional<TFontDescription> FontDescriptionFromText(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(','));
    const QString family = parts.value(0).trimmed();
    if (family.isEmpty()) {
        return std::nullopt;
    }
    TFontDescription font;
    font.family = family;
    const int size = int(RoundToInteger(TextToFloat(parts.value(1))));
    font.pointSize = size > 0 ? size : 8;
    font.bold = parts.value(2).trimmed().compare(QLatin1String("Vet"), Qt::CaseInsensitive) == 0;
    font.fixedPitch = family.compare(QLatin1String("Fixedsys"), Qt::CaseInsensitive) == 0;
    return font;
}

// fixedPitch is not written, because the reader derives it from the family name.
QString FontDescriptionToText(const TFontDescription &font) {
    return font.family + QLatin1Char(',') + QString::number(font.pointSize) + QLatin1Char(',') +
           (font.bold ? QStringLiteral("Vet") : QStringLiteral("Normaal"));
}

