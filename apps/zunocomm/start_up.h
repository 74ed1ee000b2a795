#pragma once

// ZunoComm's start-up and shut-down logic, apart from its windows: the
// command-line switches, the settings file, the data directory, the
// version-driven file update, the company choice and the close question.
//
// Questions and messages go through the message service. Window thread only.

#include <QDate>
#include "platform/tls/tls_policy.h"

#include <QString>
#include <QStringList>

namespace zunocomm {

class TSemaphore;

// A switch counts when an argument, upper-cased, contains the word anywhere
// (the arguments without the program's own name, scanned last to first).
bool HasSwitch(const QStringList &arguments, const QString &word);
// "/minimized" only as the first argument, compared exactly.
bool HasMinimizedSwitch(const QStringList &arguments);

// The settings file: the program's base name + ".INI", in the configuration
// folder when it exists there, else beside the program.
QString SettingsFilePath(const QString &programFile, const QString &configFolder);

enum class TMainWindowState { Normal, Maximised, Minimised };

// What the settings file holds for ZunoComm.
struct TZunoCommSettings {
    int left = 0, top = 0, width = 0, height = 0;
    QString editFont, searchFont, memoFont;
    QString dataDirectory;
    QStringList directoryKeys;  // the "BestDirs" lines, key=folder
    QString companyNumber;      // at most 10 characters
    QString imageTimeoutText = QStringLiteral("120000");
    QString stationText = QStringLiteral("0");
    // [Diversen] TLSVereist: when a mail or FTP server that offers no TLS
    // is refused (platform/tls/tls_policy.h); missing: when a password would
    // be sent.
    plonix::tls::TTlsRequirement tls = plonix::tls::TTlsRequirement::WhenPassword;
};

// Mode 1: the values of the file over the defaults already in `settings`.
void ReadIni(const QString &path, TZunoCommSettings &settings);
// Mode 2: writes the file; the window's place only in normal state, and for
// a maximised window 2, 2 and the screen less 4; nothing for a minimised one.
// False with the reason when the file cannot be written.
bool WriteIni(const QString &path, const TZunoCommSettings &settings, TMainWindowState state, int screenWidth,
              int screenHeight, QString *error = nullptr);

// The data directory to use: the configured one when it holds DBFS.DBF, else
// the program's folder, and when that holds none either its "Data" folder.
// A drive-letter path from a Windows settings file is reported and not used.
// Ends with "/".
QString SettleDataDirectory(const QString &configured, const QString &programFolder);
// The folder "Data" beside the program (with a trailing "/"): the data
// directory a first start looks in, and the one "--create-data" makes when
// it is given no folder.
QString DefaultDataDirectory(const QString &programFolder);
// Names the switch that makes a data directory, for the message of a start
// that finds no DBFS.DBF.
QString CreateDataHint(const QString &dataDirectory);

// "Ver" + the version without its dots, in the data directory.
QString FileUpdateMarkerPath(const QString &dataDirectory, const QString &versionText);
// Writes the marker (its content is its own path); false when it cannot.
bool WriteFileUpdateMarker(const QString &path);

// Wanted when an argument holds "UPDATE" or the marker is missing; then asks
// "Beginnen met Uitvoeren van de Bestands-Update?" and on "Ja" updates every
// table from the open dictionary, switches the company's SMTP-per-file and
// pause settings on and writes the marker. True when nothing was wanted or
// all of it succeeded; "Nee" or any failure gives false.
bool RunFileUpdate(const QStringList &arguments, const QString &dataDirectory, const QString &versionText,
                   const QString &company);

// The answers of the company choice: field 1 the company number (first 10
// characters), field 2 the work date, field 3 the company name. The work date
// becomes the program's WorkingDate (core/general/date_functions.h) and
// nothing else: neither the computer's clock nor the program's "now".
struct TCompanyChoice {
    bool chosen = false;
    QString companyNumber;
    QDate workDate;
    QString companyName;
};
TCompanyChoice CompanyChosen(const QStringList &record);

// The system the program runs on, in the terms of its about box: the
// version numbers, the service-pack text and the platform (0 Win32s, 1 the
// Windows 95 family, 2 the NT family); `known` false when the system gave no
// version.
struct TSystemVersion {
    bool known = false;
    int major = 0;
    int minor = 0;
    int build = 0;
    QString servicePack;
    int platformId = -1;
};
// The running system's: the kernel's release ("6.8.0-45-generic" gives 6, 8,
// build 0 and the rest "-45-generic" where Windows had its service pack), on
// the NT family's platform, which is what the dial-up layer must treat it as.
TSystemVersion ReadSystemVersion();
// The two lines of the about box and the platform id the program keeps:
// "Windows: 6.8 (Build 0-45-generic)" or "Windows: Onbekende Versie", and
// "Platform: Windows NT/2000/XP" and its kin or "Platform: Onbekend".
struct TWindowsVersionText {
    QString version;
    QString platform;
    int platformId = -1;
};
TWindowsVersionText GetWindowsVersionText(const TSystemVersion &system);

// The close question after every window agreed: takes the session semaphore
// with 500 ms; while a session holds it the warning "Programma afsluiten
// niet mogelijk, doordat het programma nog bezig is met communicatie." is
// shown and the answer is false. Only what this call took is released.
bool CloseQuery(TSemaphore &semaphore);

}  // namespace zunocomm
