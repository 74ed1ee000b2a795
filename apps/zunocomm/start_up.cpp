/*
 * Carries ZunoComm from its command line to a usable set-up and guards its closing. The settings
 * file is found first, ReadIni lays its values over the caller's defaults, and SettleDataDirectory
 * turns the configured folder into the one to use. RunFileUpdate then brings the tables of that
 * folder up to date, with a marker file to remember that it was done. CompanyChosen passes the
 * chosen work date on through the global WorkingDate, and CloseQuery depends on the semaphore the
 * sessions use.
 */
#include "apps/zunocomm/start_up.h"

#include "apps/zunocomm/comm_settings.h"
#include "apps/zunocomm/helper_routines.h"
#include "apps/zunocomm/session_semaphore.h"
#include "core/general/date_functions.h"
#include "core/message_windows.h"
#include "core/table_maker.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>

namespace zunocomm {

namespace {

const QString kMainWindow = QStringLiteral("MainWindow");
const QString kFonts = QStringLiteral("Fonts");
const QString kBestDefs = QStringLiteral("BestDefs");
const QString kBestDirs = QStringLiteral("BestDirs");
const QString kDiversen = QStringLiteral("Diversen");

bool HoldsDictionary(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(plonix::os::ResolvePath(folder, QStringLiteral("DBFS.DBF"))).isFile();
}

}  // namespace

bool HasSwitch(const QStringList &arguments, const QString &word)
{
    // The word may stand anywhere in an argument, so "UPDATE" is found in "/update" and in
    // "--fileupdate" alike.
    for (qsizetype i = arguments.size() - 1; i >= 0; --i) {
        if (arguments.at(i).toUpper().contains(word.toUpper()))
            return true;
    }
    return false;
}

bool HasMinimizedSwitch(const QStringList &arguments)
{
    return !arguments.isEmpty() && arguments.first() == QLatin1String("/minimized");
}

QString SettingsFilePath(const QString &programFile, const QString &configFolder)
{
    // completeBaseName drops only the last extension: "ZunoComm.exe" and plain "ZunoComm" both
    // give "ZunoComm.INI", while "ZunoComm.test.exe" gives "ZunoComm.test.INI".
    const QString name = QFileInfo(programFile).completeBaseName() + QStringLiteral(".INI");
    if (!configFolder.isEmpty()) {
        const QString inConfig = plonix::os::ResolvePath(configFolder, name);
        if (QFileInfo(inConfig).isFile())
            return inConfig;
    }
    return plonix::os::ResolvePath(QFileInfo(programFile).absolutePath(), name);
}

void ReadIni(const QString &path, TZunoCommSettings &s)
{
    const plonix::ini::IniFile ini(path);
    // Each value is passed in as its own default, so a key that is not in the file leaves what the
    // caller had set. The caller must therefore fill in sensible defaults first.
    s.left = ini.ReadInteger(kMainWindow, QStringLiteral("Left"), s.left);
    s.top = ini.ReadInteger(kMainWindow, QStringLiteral("Top"), s.top);
    s.width = ini.ReadInteger(kMainWindow, QStringLiteral("Width"), s.width);
    s.height = ini.ReadInteger(kMainWindow, QStringLiteral("Height"), s.height);
    s.editFont = ini.ReadString(kFonts, QStringLiteral("MutFont"), s.editFont);
    s.searchFont = ini.ReadString(kFonts, QStringLiteral("ZoekFont"), s.searchFont);
    s.memoFont = ini.ReadString(kFonts, QStringLiteral("MemoFont"), s.memoFont);
    s.dataDirectory = ini.ReadString(kBestDefs, QStringLiteral("Directory"), s.dataDirectory);
    s.directoryKeys = ini.ReadSectionValues(kBestDirs);
    s.companyNumber = ini.ReadString(kDiversen, QStringLiteral("Bedryfsnr"), s.companyNumber).left(10);
    s.imageTimeoutText = ini.ReadString(kDiversen, QStringLiteral("TimeOutBeeldBericht"), s.imageTimeoutText);
    s.stationText = ini.ReadString(kDiversen, QStringLiteral("Station"), s.stationText);
    // The caller's s.tls is no fallback here, unlike the values above: a missing key reaches
    // TlsRequirementFromSetting as empty text, and that function decides what it means.
    s.tls = plonix::tls::TlsRequirementFromSetting(
        ini.ReadString(kDiversen, QString::fromLatin1(plonix::tls::kTlsSettingKey), QString()));
}

bool WriteIni(const QString &path, const TZunoCommSettings &s, TMainWindowState state, int screenWidth,
              int screenHeight, QString *error)
{
    // directoryKeys and tls are read by ReadIni but not written below, so a change to them in the
    // settings does not reach the file.
    plonix::ini::IniFile ini(path);
    if (state == TMainWindowState::Normal) {
        ini.WriteInteger(kMainWindow, QStringLiteral("Left"), s.left);
        ini.WriteInteger(kMainWindow, QStringLiteral("Top"), s.top);
        ini.WriteInteger(kMainWindow, QStringLiteral("Width"), s.width);
        ini.WriteInteger(kMainWindow, QStringLiteral("Height"), s.height);
    } else if (state == TMainWindowState::Maximised) {
        // The settings' own place is ignored for a maximised window: a screen of 1920 by 1080 is
        // stored as 2, 2, 1916, 1076, which a later start reads as an ordinary window position.
        ini.WriteInteger(kMainWindow, QStringLiteral("Left"), 2);
        ini.WriteInteger(kMainWindow, QStringLiteral("Top"), 2);
        ini.WriteInteger(kMainWindow, QStringLiteral("Width"), screenWidth - 4);
        ini.WriteInteger(kMainWindow, QStringLiteral("Height"), screenHeight - 4);
    }
    ini.WriteString(kFonts, QStringLiteral("MutFont"), s.editFont);
    ini.WriteString(kFonts, QStringLiteral("ZoekFont"), s.searchFont);
    ini.WriteString(kFonts, QStringLiteral("MemoFont"), s.memoFont);
    ini.WriteString(kBestDefs, QStringLiteral("Directory"), s.dataDirectory);
    ini.WriteString(kDiversen, QStringLiteral("Bedryfsnr"), s.companyNumber);
    ini.WriteString(kDiversen, QStringLiteral("TimeOutBeeldBericht"), s.imageTimeoutText.trimmed());
    ini.WriteString(kDiversen, QStringLiteral("Station"), s.stationText.trimmed());
    // The result rests on this status alone; the error text is set only on failure and only when
    // the caller gave a place for it.
    const plonix::ini::IniStatus status = ini.UpdateFile();
    if (!status.IsOk() && error)
        *error = status.Message();
    return status.IsOk();
}

QString SettleDataDirectory(const QString &configured, const QString &programFolder)
{
    QString folder;
    try {
        folder = plonix::os::LinuxPathFromSetting(configured.trimmed());
    } catch (const plonix::os::WindowsPathError &windowsPath) {
        // After the message the folder is left empty, so the search goes on with the program's
        // folder as if nothing had been configured.
        ShowGlyphMessage(2, windowsPath.Message(), QStringList(), 5);
        folder.clear();
    }
    if (!folder.isEmpty() && HoldsDictionary(folder))
        return WithSlash(plonix::os::ResolvePath(folder));
    if (HoldsDictionary(programFolder))
        return WithSlash(programFolder);
    // This last choice is returned without looking for DBFS.DBF in it, so the caller must still
    // check that the dictionary is there.
    return DefaultDataDirectory(programFolder);
}

QString DefaultDataDirectory(const QString &programFolder)
{
    return WithSlash(plonix::os::ResolvePath(WithSlash(programFolder) + QStringLiteral("Data")));
}

QString CreateDataHint(const QString &dataDirectory)
{
    return QStringLiteral("Een nieuwe datadirectory maakt ZunoComm zelf: start \"ZunoComm --create-data\" eenmaal "
                          "(of \"ZunoComm --create-data MAP\" voor een andere map); dat maakt %1 met DBFS.DBF en "
                          "alle tabellen, waarna ZunoComm start.")
        .arg(dataDirectory);
}

QString FileUpdateMarkerPath(const QString &dataDirectory, const QString &versionText)
{
    QString version = versionText;
    // Version "5.0.12" gives the marker name "Ver5012". A new version text therefore has no marker
    // yet, which is what sets off the update.
    version.remove(QLatin1Char('.'));
    return plonix::os::ResolvePath(dataDirectory, QStringLiteral("Ver") + version);
}

bool WriteFileUpdateMarker(const QString &path)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a half-written
    // marker cannot appear. A failed write also makes commit return false, which is why the write
    // has no check of its own.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(path.toLocal8Bit());
    return file.commit();
}

bool RunFileUpdate(const QStringList &arguments, const QString &dataDirectory, const QString &versionText,
                   const QString &company)
{
    const QString marker = FileUpdateMarkerPath(dataDirectory, versionText);
    // The switch is tested first and overrides the marker, so an update can be repeated for a
    // version that already had one.
    if (!HasSwitch(arguments, QStringLiteral("UPDATE")) && QFileInfo::exists(marker))
        return true;
    if (AskYesNo(nullptr, 1, QString(), QStringLiteral("Beginnen met Uitvoeren van de Bestands-Update?"), 0) != 1)
        return false;
    TDbfsMkr maker(TMakerProgram::MainProgram);
    if (!maker.UpdateAllTables(false))
        return false;
    // The second setting is tried only when the first succeeded. SetPauseAfterFile gives false for
    // a company without a settings record, and the update then counts as failed even though the
    // tables were done.
    if (!SetSmtpPerFile(nullptr, company, QStringLiteral("J")) || !SetPauseAfterFile(nullptr, company, QStringLiteral("J")))
        return false;
    // The marker comes last on purpose: after a refusal or a failure in any step above it is not
    // written, and where none existed the next start asks again.
    return WriteFileUpdateMarker(marker);
}

TCompanyChoice CompanyChosen(const QStringList &record)
{
    TCompanyChoice choice;
    // An empty record means no choice was made. A record that is merely short is accepted, because
    // value() gives empty text for the fields it lacks.
    if (record.isEmpty())
        return choice;
    choice.chosen = true;
    choice.companyNumber = record.value(0).left(10);
    // A date that cannot be read leaves workDate invalid, and WorkingDate below then keeps its
    // earlier value; the company is still chosen.
    const TDateTime date = TextToDate(record.value(1));
    if (!IsNoDate(date))
        choice.workDate = DateTimeToQDate(date);
    choice.companyName = record.value(2);
    // The work date is for the windows only. The computer's clock is not
    // touched, nor the program's own "now": the schedule dials by the real
    // day of the week and the logs carry the real date.
    if (choice.workDate.isValid())
        WorkingDate = date;
    return choice;
}

TSystemVersion ReadSystemVersion()
{
    TSystemVersion system;
    const QString release = QSysInfo::kernelVersion();
    // The third number is optional and reads as 0 when it is missing: "6.8-rc1" gives 6, 8, build
    // 0 and the rest "-rc1".
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?(.*)$"));
    const QRegularExpressionMatch match = numbers.match(release);
    if (match.hasMatch()) {
        system.known = true;
        system.major = match.captured(1).toInt();
        system.minor = match.captured(2).toInt();
        system.build = match.captured(3).toInt();
        system.servicePack = match.captured(4);
    }
    // Set outside the match, so the platform is filled in even when the release could not be read
    // and known stays false.
    system.platformId = 2;
    return system;
}

TWindowsVersionText GetWindowsVersionText(const TSystemVersion &system)
{
    TWindowsVersionText text;
    text.version = system.known ? QStringLiteral("Windows: ") + QString::number(system.major) + QLatin1Char('.') +
                                      QString::number(system.minor) + QStringLiteral(" (Build ") +
                                      QString::number(system.build) + system.servicePack + QLatin1Char(')')
                                : QStringLiteral("Windows: Onbekende Versie");
    switch (system.platformId) {
    case 0:
        text.platform = QStringLiteral("Platform: Win32s op Windows 3.1");
        break;
    case 1:
        text.platform = QStringLiteral("Platform: Win32 op Windows 95/98/ME");
        break;
    case 2:
        text.platform = QStringLiteral("Platform: Windows NT/2000/XP");
        break;
    // Also catches -1, the platform id of a TSystemVersion that nobody has filled in.
    default:
        text.platform = QStringLiteral("Platform: Onbekend");
        break;
    }
    text.platformId = system.platformId;
    return text;
}

bool CloseQuery(TSemaphore &semaphore)
{
    // On success the count stays taken and nothing here gives it back, so no session can start
    // while the program closes. A caller that stays open after all must release it. While this
    // same object holds the count, Wait sleeps the full 500 ms and then fails.
    if (semaphore.Wait(500))
        return true;
    ShowGlyphMessage(2, QStringLiteral("Programma afsluiten niet mogelijk, doordat het programma nog bezig is met communicatie."),
                     QStringList(), 0);
    return false;
}

}  // namespace zunocomm
