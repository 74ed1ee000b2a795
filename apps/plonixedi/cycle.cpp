// The cycle of PlonixEDI: the active accounts one after the other, each
// with the work of the cycle's mode, the clean-up and the status files.

#include "apps/plonixedi/mailbox_work.h"

#include "apps/plonixedi/app_exec.h"
#include "apps/plonixedi/main_settings.h"

#include "core/interaction.h"
#include "platform/firebird/firebird_error.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QSaveFile>

namespace plonix::edimail {

namespace {

int CountEnvelopes(const QString &folder, const QString &extension)
{
    // An empty name would make QDir look in the current directory and count files that are no
    // envelopes of this account.
    if (folder.isEmpty())
        return 0;
    QDir dir(folder);
    return int(dir.entryList({QStringLiteral("*.") + extension}, QDir::Files | QDir::NoDotAndDotDot).size());
}

// Deletes the plain files of the folder last written before midnight at
// the start of the day `days` before today; answers how many.
int DeleteBefore(const QString &folder, int days, const QDate &today)
{
    // With `days` 3 on the 20th the limit is the 17th at 00:00: a file written on the 16th at
    // 23:59 goes, one written on the 17th at 00:00 stays.
    const QDateTime limit(today.addDays(-days), QTime(0, 0));
    int deleted = 0;
    QDir dir(folder);
    if (!dir.exists())
        return 0;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        // Counts a file only when its removal succeeded; one that cannot be removed stays for a
        // later clean-up.
        if (info.lastModified() < limit && QFile::remove(info.absoluteFilePath()))
            ++deleted;
    }
    return deleted;
}

}  // namespace

// The text is read by WriteStatusFile on the thread of the cycle, hence the lock.
void TMailboxWork::SetNextCheckText(const QString &text)
{
    QMutexLocker lock(&m_stateMutex);
    m_nextCheckText = text;
}

QString TMailboxWork::ActiveAccountText() const
{
    // Returns a copy made under the lock, so another thread can ask for the name while RunCycle
    // changes it.
    QMutexLocker lock(&m_stateMutex);
    return m_activeAccount;
}

bool TMailboxWork::AccountPathsUsable()
{
    // The converted paths are thrown away; only whether the conversion throws counts. The first
    // path that fails ends the check, and RunCycle then leaves out the whole account, its status
    // file included.
    for (const QString &setting : {m_current.INST_OUT_FOLDER, m_current.INST_LOGFILE_PATH, m_current.INST_STATUSFILE_PATH,
                                   m_current.INST_AFTER_PROG_PATH}) {
        try {
            plonix::os::LinuxPathFromSetting(setting);
        } catch (const plonix::os::WindowsPathError &error) {
            m_results.Add(QStringLiteral("Account %1 wordt overgeslagen: %2").arg(m_current.INST_CODE, error.Message()));
            LogToFile(error.Message());
            return false;
        }
    }
    return true;
}

void TMailboxWork::DoAccountWork(int mode)
{
    switch (mode) {
    case kSend:
        SendEnvelopes();
        break;
    case kReceive:
        ReceiveMessages();
        break;
    case kCleanup:
        CleanupOldMessages();
        break;
    case kAll:
        // The cancel flag stays set for the account's later steps.
        ReceiveMessages();
        SendEnvelopes();
        CleanupOldMessages();
        break;
    default:
        break;
    }
}

bool TMailboxWork::RunCycle(int mode)
{
    bool idle = false;
    // Test and claim are one atomic step, so two threads that get here together cannot both start
    // a cycle.
    if (!m_busy.compare_exchange_strong(idle, true))
        return false;
    // Gives the claim back on every way out, also when reading the accounts or the work throws.
    // Name and flag change under one lock: a next cycle that finds m_busy false can only write its
    // account name after "Geen" has been set.
    struct BusyScope {
        TMailboxWork &work;
        ~BusyScope()
        {
            QMutexLocker lock(&work.m_stateMutex);
            work.m_activeAccount = QStringLiteral("Geen");
            work.m_busy = false;
        }
    } scope{*this};
    // Read once for the whole cycle; accounts changed meanwhile count from the next one.
    const std::vector<TAccount> accounts = ActiveAccounts(m_dmMain.Transaction());
    // Both sides are trimmed and put in capitals, so " abc" finds account "ABC". An empty code
    // selects all active accounts.
    const QString wanted = m_backgroundAccount.trimmed().toUpper();
    int handled = 0;
    for (const TAccount &account : accounts) {
        if (m_cancelAll)
            break;
        if (m_background && !wanted.isEmpty() && account.INST_CODE.trimmed().toUpper() != wanted)
            continue;
        // Counted before the path check, so that an account left out for its path is not reported
        // below as no account in use.
        ++handled;
        m_current = account;
        {
            // The other methods work from m_current without a lock; the name is kept apart under
            // the mutex for ActiveAccountText.
            QMutexLocker lock(&m_stateMutex);
            m_activeAccount = account.INST_CODE;
        }
        if (!AccountPathsUsable())
            continue;
        DialAccount(mode);
        EndConnection();
        // Only noted here. RunFramedCycle writes the files after the last account, so the day
        // counts in them cover the whole cycle.
        if (m_current.INST_STATUSFILE_CREATE)
            m_statusAccounts.push_back(m_current);
    }
    // Without an account the cycle has no mailbox and no outbox folder: say
    // so, or "GEREED" alone reads as if the waiting messages had left.
    if (handled == 0 && mode != kCleanup) {
        const QString done = mode == kReceive ? QStringLiteral("Er is niets opgehaald") : QStringLiteral("Er is niets verstuurd");
        m_results.Add(done + (accounts.empty() || wanted.isEmpty()
                                  ? QStringLiteral(": er is geen account in gebruik. Voer onder Instellingen een "
                                                   "account in en zet \"Gebruiken?\" aan.")
                                  : QStringLiteral(": account %1 is niet gevonden of niet in gebruik.").arg(wanted)));
    }
    return true;
}

void TMailboxWork::LogEscapedError(const QString &text)
{
    // The text goes to one place: the exception log if set, else the program log, else the general
    // message log.
    if (m_exceptionLog)
        m_exceptionLog(text);
    else if (m_programLog)
        m_programLog(text);
    else
        WriteMessageToLogFile(text);
}

bool TMailboxWork::RunFramedCycle(int mode)
{
    // Must come before the resets below: a refused call would otherwise wipe the cancel flags and
    // the status list of the running cycle. The claim itself is made in RunCycle.
    if (m_busy)
        return false;
    m_cancelAccount = false;
    m_cancelAll = false;
    m_statusAccounts.clear();
    bool ran = false;
    try {
        ran = RunCycle(mode);
    } catch (const plonix::firebird::FirebirdError &error) {
        // An error that escapes means the cycle had begun. The accounts finished before it still
        // get their status files, and the totals and the closing line follow as after a normal
        // run.
        ran = true;
        m_results.Add(error.Text());
        LogEscapedError(error.Text());
    } catch (const std::exception &error) {
        ran = true;
        m_results.Add(QString::fromUtf8(error.what()));
        LogEscapedError(QString::fromUtf8(error.what()));
    }
    if (!ran)
        return false;
    // The status file of every account of the cycle that keeps one.
    const TAccount kept = m_current;
    // WriteStatusFile takes its account from m_current, so each one is put there in turn and the
    // earlier value is restored afterwards.
    for (const TAccount &account : m_statusAccounts) {
        m_current = account;
        WriteStatusFile();
    }
    m_current = kept;
    StoreTotals();
    m_results.Add(QStringLiteral("----- GEREED [%1]").arg(StampNow()));
    return true;
}

void TMailboxWork::StoreTotals()
{
    // Errors while writing are not worth a line: the next cycle and the
    // end of the program write them again.
    WriteTotals(m_iniFile, m_receivedTotal, m_sentTotal);
}

bool TMailboxWork::StartCycle(int mode, std::function<void()> finished)
{
    if (m_busy)
        return false;
    // The previous thread may have ended its work but must be joined before its object is
    // replaced; Qt does not allow a running QThread to be destroyed.
    WaitForCycle();
    // `finished` is called on the new thread, after the closing line. A callback that touches
    // widgets has to pass the call on to the main thread.
    m_thread.reset(QThread::create([this, mode, finished] {
        RunFramedCycle(mode);
        if (finished)
            finished();
    }));
    m_thread->start();
    return true;
}

void TMailboxWork::WaitForCycle()
{
    // Blocks until the thread ends; without a thread it returns at once, so it can be called at
    // any time from outside the cycle's own thread.
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}

void TMailboxWork::RunBackgroundCycle(const QString &accountCode)
{
    // RunCycle compares this code only when m_background is set.
    m_backgroundAccount = accountCode;
    // The image-bank client runs first, when the settings name one.
    if (!m_iniFile.isEmpty()) {
        const plonix::ini::IniFile ini(m_iniFile);
        const QString client = ini.ReadString(QStringLiteral("BEELDBANK"), QStringLiteral("BeeldbankClient"), QString()).trimmed();
        // Never below 30000: a setting of 5000 becomes 30000, 180000 stays, and a missing one
        // gives 120000.
        const int timeout = qMax(30000, ini.ReadInteger(QStringLiteral("BEELDBANK"), QStringLiteral("BeeldbankTimeOut"), 120000));
        if (!client.isEmpty()) {
            try {
                const QStringList words = QProcess::splitCommand(plonix::os::LinuxPathFromSetting(client));
                // The first word must lead to an existing file. If it does not, the client is
                // passed over without a message and the cycle goes on.
                if (!words.isEmpty() && QFileInfo(plonix::os::ResolvePath(words.first())).isFile()) {
                    KeepFilesFromChildren();
                    plonix::os::RunCommandLine(plonix::os::LinuxPathFromSetting(client), timeout);
                }
            } catch (const plonix::os::WindowsPathError &error) {
                // A Windows path costs only the client; the mail cycle below still runs.
                m_results.Add(error.Message());
            }
        }
    }
    StartCycle(kAll);
    // Turns the threaded start into a call that returns when the cycle is over.
    WaitForCycle();
}

void TMailboxWork::CleanupOldMessages()
{
    const int inDays = m_current.INST_IN_DELETE_AFTER_DAYS;
    const int outDays = m_current.INST_OUT_DELETE_AFTER_DAYS;
    // A number of days below 1 switches its side off; with both off not even the heading appears
    // in the results.
    if (inDays < 1 && outDays < 1)
        return;
    m_results.Add(QStringLiteral("----- Opruimen oude berichten %1 [%2]").arg(m_current.INST_CODE, StampNow()));
    // Taken once, so all folders share the same limit even when midnight passes during the
    // clean-up.
    const QDate today = Now().date();
    int deleted = 0;
    if (inDays >= 1) {
        for (const TFolderRule &rule : AccountFolders(m_dmMain.Transaction(), m_current.INST_CODE)) {
            // Caught per rule: one folder with an unusable path does not stop the clean-up of the
            // others.
            try {
                const QString folder = plonix::os::ResolvePath(plonix::os::LinuxPathFromSetting(rule.FOL_SAVETOFOLDER) +
                                                               QStringLiteral("/GOED/"));
                deleted += DeleteBefore(folder, inDays, today);
            } catch (const plonix::os::WindowsPathError &error) {
                m_results.Add(error.Message());
            }
        }
    }
    if (outDays >= 1) {
        const QString outbox = AccountFolder(m_current.INST_OUT_FOLDER);
        // Without this test an empty setting would point to "/VERWERKT/" at the root of the file
        // system.
        if (!outbox.isEmpty())
            deleted += DeleteBefore(plonix::os::ResolvePath(outbox + QStringLiteral("/VERWERKT/")), outDays, today);
    }
    m_results.Add(QStringLiteral("%1 berichten verwijderd.").arg(deleted));
}

void TMailboxWork::WriteStatusFile()
{
    const QString outbox = AccountFolder(m_current.INST_OUT_FOLDER);
    // Counted from the folder at this moment, so what the cycle has just sent matters only as far
    // as its envelopes have left the outbox.
    const int waiting = CountEnvelopes(outbox, m_current.INST_OUT_ENVELOP_EXTENSION.trimmed());
    const QString folder = AccountFolder(m_current.INST_STATUSFILE_PATH);
    if (folder.isEmpty())
        return;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        m_results.Add(QStringLiteral("Kan de map voor status-bestanden niet aanmaken."));
        return;
    }
    QString next;
    {
        // Copied in a scope of its own, so that the lock is released before the disk work starts.
        QMutexLocker lock(&m_stateMutex);
        next = m_nextCheckText;
    }
    // The free text is filled in last; a percent sign in it can then not be taken for one of the
    // number places.
    const QByteArray text = QStringLiteral("Nog te versturen berichten: %1\r\nVandaag ontvangen berichten: %2\r\n"
                                           "Vandaag verstuurde berichten: %3\r\n%4\r\n")
                                .arg(waiting)
                                .arg(m_receivedToday.load())
                                .arg(m_sentToday.load())
                                .arg(next)
                                .toUtf8();
    // QSaveFile writes beside the target and puts it in place at commit. A reader finds the old or
    // the new status whole, and a failed write leaves the old file standing.
    QSaveFile file(plonix::os::ResolvePath(folder + QStringLiteral("/STATUS.WQK")));
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
        file.commit();
}

}  // namespace plonix::edimail
