/*
 * Runs the commands of a phone-book entry as child processes and turns their exit codes into
 * states and error numbers. ReadPhoneBook passes stored passwords through the hooks kept in
 * Secrets, so SetPhoneBookSecrets belongs before the first read. DialupConnection::Dial starts
 * Connect and returns; the result comes later through QProcess signals, Report and OnState.
 * IsLineUp and HangUp instead block until their command ends or a time limit passes. Dial keeps
 * the entry and the password, which HangUp needs for its own command.
 */
#include "platform/dialup/dialup.h"

#include "platform/ini/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace plonix::dialup {

namespace {

QStringList SplitCommand(const QString &command)
{
    return QProcess::splitCommand(command);
}

// The password is never in the environment (every program a command starts
// inherits it): the command reads it as the first line of its input.
QProcessEnvironment CommandEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Our own process may have inherited this variable; without the removal it would be passed on.
    environment.remove(QStringLiteral("PLONIX_DIALUP_PASSWORD"));
    return environment;
}

// Call after start(). Closing the channel gives the command end of input after the line, so one
// that reads on does not wait for more.
void HandPassword(QProcess &process, const QString &password)
{
    process.write(password.toUtf8() + '\n');
    process.closeWriteChannel();
}

PhoneBookSecrets &Secrets()
{
    static PhoneBookSecrets secrets;
    return secrets;
}

}  // namespace

void SetPhoneBookSecrets(PhoneBookSecrets secrets)
{
    Secrets() = std::move(secrets);
}

QString DefaultPhoneBookPath()
{
    const QString configured = qEnvironmentVariable("PLONIX_DIALUP_PHONEBOOK");
    if (!configured.isEmpty())
        return configured;
    return QDir::homePath() + QStringLiteral("/.config/plonix/dialup.ini");
}

std::optional<QList<PhoneBookEntry>> ReadPhoneBook(const QString &path)
{
    QList<PhoneBookEntry> entries;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return entries;
    plonix::ini::IniFile file(path);
    if (!file.LoadStatus().IsOk())
        return std::nullopt;
    // It holds the passwords: closed to the other accounts of the computer
    // (a phone book of ours, not a link, that others could read).
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // Mode 0644 has 044 set for others, so it becomes 0644 & 0700 = 0600. lstat does not follow a
    // link, and S_ISREG then rules it out.
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
        ::chmod(native.constData(), st.st_mode & 0700);
    bool rewrite = false;
    for (const QString &section : file.ReadSections()) {
        PhoneBookEntry entry;
        entry.name = section;
        entry.connectCommand = file.ReadString(section, QStringLiteral("Connect"), QString());
        entry.hangUpCommand = file.ReadString(section, QStringLiteral("HangUp"), QString());
        entry.statusCommand = file.ReadString(section, QStringLiteral("Status"), QString());
        const QString stored = file.ReadString(section, QStringLiteral("Password"), QString());
        const PhoneBookSecrets &secrets = Secrets();
        entry.password = secrets.reveal && !stored.isEmpty() ? secrets.reveal(stored) : stored;
        // Text that reveal returns unchanged was in clear. entry.password keeps that clear text
        // while the file gets the sealed form; when protect returns the same text there is nothing
        // to write.
        if (secrets.reveal && secrets.protect && !stored.isEmpty() && entry.password == stored) {
            const QString sealed = secrets.protect(stored);
            if (sealed != stored) {
                file.WriteString(section, QStringLiteral("Password"), sealed);
                rewrite = true;
            }
        }
        entries.append(entry);
    }
    if (rewrite)
        file.UpdateFile();
    return entries;
}

QString ErrorText(int error)
{
    switch (error) {
    case kErrorEntryNotFound: return QStringLiteral("The system could not find the phone book entry for this connection.");
    case kErrorDeviceFailed: return QStringLiteral("The modem (or other connecting device) has reported an error.");
    default: return {};
    }
}

bool IsLineUp(const PhoneBookEntry &entry, const QString &password)
{
    const QStringList parts = SplitCommand(entry.statusCommand);
    if (parts.isEmpty())
        return false;
    QProcess process;
    process.setProcessEnvironment(CommandEnvironment());
    process.start(parts.first(), parts.mid(1));
    HandPassword(process, password);
    // A command that could not be started also ends here, so it counts as a line that is down.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

DialupConnection::DialupConnection() = default;

DialupConnection::~DialupConnection()
{
    // OnState and the signals go first: the wait after kill() would otherwise deliver finished and
    // report a failed dial to an owner that is letting go. The HangUp command is not run.
    OnState = nullptr;
    if (m_process) {
        m_process->disconnect();
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
}

void DialupConnection::Report(int state, int error)
{
    if (OnState)
        OnState(state, error);
}

bool DialupConnection::Dial(const PhoneBookEntry &entry, const QString &password, int &error)
{
    m_entry = entry;
    m_password = password;
    error = 0;
    if (entry.IsLan()) {
        // Nothing to bring up: the states follow through the event loop, as
        // a dial's would.
        QTimer::singleShot(0, this, [this] {
            Report(kStateOpenPort, 0);
            Report(kStateConnected, 0);
        });
        return true;
    }
    const QStringList parts = SplitCommand(entry.connectCommand);
    // A value such as a pair of empty quotes is not blank for IsLan, yet it splits into no parts.
    if (parts.isEmpty()) {
        error = kErrorDeviceFailed;
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(CommandEnvironment());
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    QProcess *process = m_process.get();
    QObject::connect(process, &QProcess::started, this, [this] {
        Report(kStateOpenPort, 0);
        Report(kStateConnectDevice, 0);
    });
    QObject::connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        // A late signal of a process that has been replaced since is ignored.
        if (process != m_process.get())
            return;
        // A command ended by a signal is no NormalExit and fails whatever its exit code reads.
        if (status == QProcess::NormalExit && exitCode == 0) {
            Report(kStateAuthenticated, 0);
            Report(kStateConnected, 0);
        } else {
            Report(kStateDisconnected, kErrorDeviceFailed);
        }
    });
    QObject::connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError failure) {
        // QProcess sends no finished after FailedToStart, so the failure is reported here. A crash
        // does send finished and is left to the handler above, which avoids a second report.
        if (process == m_process.get() && failure == QProcess::FailedToStart)
            Report(kStateDisconnected, kErrorDeviceFailed);
    });
    process->start(parts.first(), parts.mid(1));
    HandPassword(*process, password);
    return true;
}

void DialupConnection::HangUp()
{
    if (m_process) {
        // Without the disconnect the kill would be reported as state 8193 with error 651.
        m_process->disconnect();
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
        m_process.reset();
    }
    // m_entry is the one of the last Dial; before a dial it is empty and nothing is run.
    const QStringList parts = SplitCommand(m_entry.hangUpCommand);
    if (parts.isEmpty())
        return;
    QProcess process;
    process.setProcessEnvironment(CommandEnvironment());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(parts.first(), parts.mid(1));
    HandPassword(process, m_password);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
    }
}

}  // namespace plonix::dialup
