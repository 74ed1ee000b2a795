#include "apps/plonixedi/start_up.h"

#include "apps/plonixedi/dial_up_dialer.h"
#include "apps/plonixedi/log_file.h"
#include "apps/plonixedi/mailbox_work.h"
#include "apps/plonixedi/main_settings.h"
#include "apps/plonixedi/termination.h"
#include "core/interaction.h"
#include "core/security/ini_secret.h"
#include "platform/firebird/firebird_error.h"
#include "platform/ini/ini_file.h"
#include "platform/os/locks.h"

#include <QFileInfo>

#include <cstdio>

namespace plonix::edimail {

TStartOptions ParseStartOptions(const QStringList &arguments)
{
    TStartOptions options;
    for (const QString &argument : arguments) {
        const QString upper = argument.toUpper();
        if (upper.contains(QLatin1String("/BACKGROUND")))
            options.background = true;
        else if (argument == QLatin1String(kCreateSettingsSwitch))
            options.createSettings = true;
        else if (upper.contains(QLatin1String("/MEMCHECK")))
            continue;  // a leak checker of the old build; no account code
        else
            options.accountCode = argument;
    }
    return options;
}

void ReportStartFailure(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    WriteMessageToLogFile(text);
}

bool CreateSettingsFromIni(const QString &iniFile, const QString &programFile, QString *reason)
{
    plonix::ini::IniFile ini(iniFile);
    const QString section = QString::fromLatin1(kDbSection);
    if (!QFileInfo::exists(iniFile)) {
        ini.WriteString(section, QStringLiteral("Protocol"), QStringLiteral("Local"));
        ini.WriteString(section, QStringLiteral("Server"), QString());
        ini.WriteString(section, QStringLiteral("Database"), QString());
        ini.WriteString(section, QStringLiteral("User"), QString());
        if (!ini.UpdateFile().IsOk()) {
            *reason = QStringLiteral("%1 kan niet geschreven worden.").arg(iniFile);
            return false;
        }
    }
    TDbConfig config = ReadDbConfig(iniFile, programFile);
    if (config.database.trimmed().isEmpty() && config.connection.database.isEmpty()) {
        config.connection.database = DefaultDatabasePath(programFile);
    }
    if (!config.pathError.isEmpty()) {
        *reason = config.pathError;
        return false;
    }
    if (config.connection.host.isEmpty() && QFileInfo::exists(config.connection.database)) {
        *reason = QStringLiteral("De instellingendatabase %1 bestaat al; er is niets aangemaakt.")
                      .arg(config.connection.database);
        return false;
    }
    try {
        CreateSettingsDatabase(config.connection);
    } catch (const plonix::firebird::FirebirdError &error) {
        *reason = QStringLiteral("De instellingendatabase kan niet aangemaakt worden: %1").arg(error.Text());
        return false;
    }
    return true;
}

void RunBackgroundCycleOf(TdmMain &dmMain, const QString &iniFile, const QString &programFile,
                          const QString &accountCode)
{
    // The program log beside the program; a copy that finds it held by the
    // running program stays silent there, as the log's contract says.
    TLogFile log;
    log.SetMaxLines(100);
    log.SetDateTimeFormat(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
    const QFileInfo program(programFile);
    log.SetFileName(program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".log"));
    TMailboxWork work(dmMain, ReadProgramSettings(iniFile), iniFile);
    // The totals go on from what the INI file holds; the cycle writes them.
    const TMainIniSettings ini = ReadMainIniSettings(iniFile);
    work.SetTotals(ini.totalIn, ini.totalOut);
    work.SetProgramLog([&log](const QString &text) { log.Add(text, ltError); });
    work.SetExceptionLog([&log](const QString &text) { log.Add(text, ltExcept); });
    work.SetBackgroundMode(true);
    work.SetDialer(std::make_unique<TDialUpDialer>());
    // Without a window the results go to the standard output as well.
    work.Results().SetListener([](const QString &line) {
        std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
    });
    // A service stop or a shutdown ends the run after the current step.
    TTerminationRequest::SetHandler([&work] { work.CancelAll(); });
    work.RunBackgroundCycle(accountCode);
    TTerminationRequest::SetHandler({});
}

QString StartFailureText(const TdmMain &dmMain)
{
    if (!dmMain.SettingsMissing())
        return dmMain.ErrorText();
    return dmMain.ErrorText() +
           QStringLiteral("\n\nDe instellingen maakt het programma zelf: start \"PlonixEDI %1\" eenmaal; het maakt "
                          "dan een lege instellingendatabase (en een INI-bestand wanneer dat ontbreekt) naast het "
                          "programma, waarna u de postbussen in \"Instellingen\" invult.")
               .arg(QString::fromLatin1(kCreateSettingsSwitch));
}

int RunPlonixEDI(const QStringList &arguments, const QString &programFile, const TStartHooks &hooks)
{
    const TStartOptions options = ParseStartOptions(arguments);
    BackgroundFlag = options.background;
    plonix::security::ProtectPhoneBookPasswords();

    // The guard of every run: a background run that works counts for an
    // interactive start, and two background runs never mail one outbox
    // twice. Machine-wide, so that a run from the scheduler (another
    // environment, another user folder) meets the interactive program. The
    // kernel drops the lock when this process ends, however it ends.
    // PlonixEDI of another workstation that shares an outbox is kept out by
    // the outbox's own lock, which the send step holds.
    plonix::os::NamedSemaphore guard(QStringLiteral("Global\\") + QString::fromLatin1(kProgramTitle), 1);
    if (!guard.Acquire(0)) {
        ReportStartFailure(guard.ErrorText().isEmpty()
                               ? QStringLiteral("PlonixEDI draait al (de naam \"PlonixEDI\" is in gebruik); deze start "
                                                "stopt zonder iets te doen.")
                               : QStringLiteral("PlonixEDI kan niet starten: %1").arg(guard.ErrorText()));
        return kExitAlreadyRunning;
    }

    const QString iniFile = ProgramIniPath(programFile);
    if (options.createSettings) {
        QString reason;
        if (!CreateSettingsFromIni(iniFile, programFile, &reason)) {
            ReportStartFailure(reason);
            return kExitStartFailed;
        }
        return kExitOk;
    }

    TdmMain dmMain;
    if (dmMain.DataModuleCreate(iniFile, programFile) != TdmMain::TResult::Connected) {
        const QString text = StartFailureText(dmMain);
        // The box of the interactive start; the log in a background run
        // (and always, so that the reason stays after the box).
        const bool shown = !options.background && hooks.showStartFailure;
        if (shown)
            hooks.showStartFailure(text);
        else
            Interaction().ShowOkBox(TOkBoxKind::Error, text);
        if (shown || !MessagesToLogFile())
            WriteMessageToLogFile(text);
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return kExitStartFailed;
    }
    // From here a service stop or a shutdown ends the program cleanly (the
    // database library's own handlers end nothing).
    TTerminationRequest termination;
    if (options.background) {
        if (hooks.runBackgroundCycle)
            hooks.runBackgroundCycle(dmMain, options.accountCode);
        else
            RunBackgroundCycleOf(dmMain, iniFile, programFile, options.accountCode);
        return kExitOk;
    }
    return hooks.runWindow ? hooks.runWindow(dmMain) : kExitOk;
}

}  // namespace plonix::edimail
