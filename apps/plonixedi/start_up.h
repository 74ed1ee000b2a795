#pragma once

// The start of PlonixEDI.
//
//   PlonixEDI                      the tray program (its window: TStartHooks)
//   PlonixEDI /BACKGROUND [ACC]    one cycle over the active accounts, or
//                                  only over account ACC, without a display
//   PlonixEDI --create-settings    an empty settings database where the
//                                  INI file names it (PlonixEDI.gdb beside
//                                  the program when it names none), and an
//                                  INI file for it when there is none
//
// Every run, background runs included, first takes the machine-wide named
// mutex "PlonixEDI" (platform/os/locks.h, "Global\PlonixEDI"): a second copy ends at once with its reason in the program log
// and on stderr, and a non-zero exit. Every failure of the start (INI file
// missing or incomplete, database missing, connection refused) is reported
// through the message service (the log in a background run) and ends the
// program with a non-zero exit.

#include "apps/plonixedi/data_module.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace plonix::edimail {

inline constexpr const char *kProgramTitle = "PlonixEDI";
inline constexpr const char *kCreateSettingsSwitch = "--create-settings";

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitStartFailed = 1;
inline constexpr int kExitAlreadyRunning = 2;

struct TStartOptions {
    bool background = false;
    bool createSettings = false;
    // The last parameter that is no switch.
    QString accountCode;
};

// The parameters after the program name, scanned from the first to the last.
TStartOptions ParseStartOptions(const QStringList &arguments);

struct TStartHooks {
    // Shows the main window and runs the event loop; answers the exit code.
    // Without one the interactive start ends after connecting.
    std::function<int(TdmMain &)> runWindow;
    // Runs one cycle without a display; RunBackgroundCycleOf when empty.
    std::function<void(TdmMain &, const QString &accountCode)> runBackgroundCycle;
    // Shows why an interactive start failed (a message box where there is
    // a display). The reason goes to the log and stderr in any case.
    std::function<void(const QString &text)> showStartFailure;
};

// The text of a failed start: the reason, and when the settings are not
// there at all, how the program makes them.
QString StartFailureText(const TdmMain &dmMain);

// Writes a reason of a failed start to the program log and stderr.
void ReportStartFailure(const QString &text);

// The program block. `programFile` is the program's own path (its folder
// holds the INI file and the default database).
int RunPlonixEDI(const QStringList &arguments, const QString &programFile, const TStartHooks &hooks);

// The background run's cycle: the program log beside the program, the INI
// file's settings, one full cycle over the active accounts (or only
// `accountCode`), the results also on the standard output.
void RunBackgroundCycleOf(TdmMain &dmMain, const QString &iniFile, const QString &programFile,
                          const QString &accountCode);

// --create-settings: the database the INI file names (created with an INI
// file for a local database when there is none). False with a Dutch reason.
bool CreateSettingsFromIni(const QString &iniFile, const QString &programFile, QString *reason);

}  // namespace plonix::edimail
