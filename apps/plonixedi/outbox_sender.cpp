// The send step of PlonixEDI: outbox files become payload and envelope, the
// payload of every envelope is mailed, and what was sent moves to VERWERKT.

#include "apps/plonixedi/envelope_file.h"
#include "apps/plonixedi/mailbox_work.h"
#include "apps/plonixedi/outbox_message.h"

#include "core/interaction.h"
#include "core/mail/prepared_mail.h"
#include "edi/outbox_file.h"
#include "platform/firebird/firebird_error.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plonix::edimail {

namespace {

// The largest outbox file that is read: far above any EDI message, and a
// bound on what one file can make the program hold.
constexpr qint64 kMaxOutboxFileBytes = qint64(256) * 1024 * 1024;

// Returns bare names, sorted by name. QDir matches name filters without regard to case unless told
// otherwise, so "*.edi" also finds ORDER.EDI. Links to files are listed too, which is why
// TransformOutboxFiles tests each name with IsLink.
QStringList FilesMatching(const QString &folder, const QString &mask)
{
    QDir dir(folder);
    dir.setNameFilters({mask});
    dir.setFilter(QDir::Files | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name);
    return dir.entryList();
}

// Accepts a name that stays in its own folder: "order.edi" passes, while "../order.edi", a name
// with a backslash, "." and an empty name do not.
bool IsPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// Renames over an existing file in one step (rename(2)): a payload that
// keeps the outbox file's own name never leaves a moment with neither.
bool ReplaceFile(const QString &from, const QString &to)
{
    // rename works within one file system; across two it fails, and the caller gets false with
    // both files as they were.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool IsLink(const QString &path)
{
    struct stat st;
    // lstat looks at the name itself and not at what a link points to, so a broken link is also
    // recognised. A path that does not exist gives false.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Opens a file of the outbox for reading as it stands there: never through
// a link (an account that may write into the outbox could point one at a
// file of the grower's), and only a plain file. False with the reason.
bool OpenOutboxFile(QFile &file, const QString &path, QString *reason)
{
    // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link. O_NONBLOCK
    // keeps the open from waiting for a writer when the name is a named pipe; it is taken off
    // again below, once the file is known to be a plain one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        *reason = errno == ELOOP ? QStringLiteral("Het bestand is een koppeling naar een ander bestand.")
                                 : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st;
    // The check is on the open descriptor and not on the path, so the file that is judged is the
    // same one that is read afterwards.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *reason = QStringLiteral("Het is geen gewoon bestand.");
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the QFile owns the descriptor and closes it; when it fails, the descriptor still
    // belongs to this function and is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *reason = file.errorString();
        return false;
    }
    return true;
}

// The lock of one outbox for one send step, held by PlonixEDI of any
// workstation that shares the folder: a byte lock (F_OFD_SETLK, which a
// network file system passes to its server) on ".PlonixEDI.lock" in it. The
// run guard of the program is per machine; this one is per outbox. The name
// starts with a dot, so no envelope mask of the send step lists it.
class TOutboxLock {
public:
    // HeldElsewhere means that another holder has the lock, Failed that the lock file could not be
    // opened or locked; Error() has text for Failed alone.
    enum class TState { Held, HeldElsewhere, Failed };

    // The folder must end with a slash, because the lock file's name is simply added to it. The
    // constructor does not wait: it tries once, and State() tells how it went.
    explicit TOutboxLock(const QString &folder)
    {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral(".PlonixEDI.lock"));
        constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        // O_EXCL comes first so that the code knows whether it made the file itself. When it
        // exists already, the second open takes it as it is.
        m_fd = ::open(path.constData(), kFlags | O_CREAT | O_EXCL, 0666);
        const bool made = m_fd >= 0;
        if (m_fd < 0 && errno == EEXIST)
            m_fd = ::open(path.constData(), kFlags);
        struct stat st;
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            // The text is made before Close, because close can change errno.
            m_error = m_fd < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("geen gewoon bestand");
            Close();
            return;
        }
        // Every account that shares the outbox must be able to lock it.
        if (made)
            ::fchmod(m_fd, 0666);
        // Zeroed on purpose: start 0 with length 0 covers the whole file, also when it is empty,
        // and an F_OFD lock requires l_pid to be 0.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // The lock belongs to this open file and not to the process, so a second TOutboxLock on
        // the same folder in the same program is refused as well.
        if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0) {
            m_state = TState::Held;
            return;
        }
        // Both codes mean that somebody else holds the lock; anything else is a real error whose
        // text is kept for the message.
        if (errno == EAGAIN || errno == EACCES) {
            m_state = TState::HeldElsewhere;
        } else {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        }
        Close();
    }
    // Closing the descriptor releases the lock. The file itself stays in the outbox for the next
    // send step.
    ~TOutboxLock() { Close(); }
    TOutboxLock(const TOutboxLock &) = delete;
    TOutboxLock &operator=(const TOutboxLock &) = delete;

    TState State() const { return m_state; }
    const QString &Error() const { return m_error; }

private:
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Reset to -1, so that the destructor does not close the same number again after a failed
        // constructor already did.
        m_fd = -1;
    }

    int m_fd = -1;
    // Starts as Failed, so an early return from the constructor cannot pass for a lock that is
    // held.
    TState m_state = TState::Failed;
    QString m_error;
};

}  // namespace

// ---- results pane ----

void TResultsPane::Add(const QString &line)
{
    Append(line, false);
}

void TResultsPane::AddError(const QString &line)
{
    Append(line, true);
}

// The line is stored under the lock, but the listener is copied and called after it is released. A
// listener may therefore call Lines() or Add() itself without a deadlock. A listener that is being
// replaced can still get one last line.
void TResultsPane::Append(const QString &line, bool error)
{
    std::function<void(const QString &, bool)> listener;
    {
        QMutexLocker lock(&m_mutex);
        m_lines << line;
        // An error line is in both lists: in m_lines at its place among the others, and in
        // m_errorLines by itself.
        if (error)
            m_errorLines << line;
        listener = m_listener;
    }
    if (listener)
        listener(line, error);
}

QStringList TResultsPane::Lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QStringList TResultsPane::ErrorLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_errorLines;
}

void TResultsPane::Clear()
{
    // Clears both lists under one lock, so no reader sees the errors of lines that are already
    // gone. The listener stays in place.
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
    m_errorLines.clear();
}

void TResultsPane::SetListener(std::function<void(const QString &)> listener)
{
    // An empty function has to be passed on as empty. Wrapped in the lambda below it would look
    // like a listener to Append, and calling it would throw.
    if (!listener) {
        SetLineListener({});
        return;
    }
    SetLineListener([listener = std::move(listener)](const QString &line, bool) { listener(line); });
}

void TResultsPane::SetLineListener(std::function<void(const QString &line, bool error)> listener)
{
    // There is one listener at a time, so this also replaces one set through SetListener.
    QMutexLocker lock(&m_mutex);
    m_listener = std::move(listener);
}

// ---- TMailboxWork ----

struct TMailboxWork::TSendResult {
    TPreparedMailResult mail;
};

// Starts with a TNoDialer, so m_dialer is not null and the other methods can call it without a
// test.
TMailboxWork::TMailboxWork(TdmMain &dmMain, const TProgramSettings &settings, const QString &iniFile)
    : m_dmMain(dmMain), m_settings(settings), m_iniFile(iniFile), m_dialer(std::make_unique<TNoDialer>())
{
}

TMailboxWork::~TMailboxWork()
{
    // A cycle that still runs uses this object to its end.
    CancelAll();
    WaitForCycle();
}

void TMailboxWork::SetDialer(std::unique_ptr<TConnectionDialer> dialer)
{
    // Null puts the TNoDialer back, which keeps m_dialer usable.
    m_dialer = dialer ? std::move(dialer) : std::make_unique<TNoDialer>();
}

QString TMailboxWork::StampNow() const
{
    return Now().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
}

// Writes only when the current account asks for a log file. A function set in m_programLog takes
// the place of WriteMessageToLogFile; the text does not go to both.
void TMailboxWork::LogToFile(const QString &text)
{
    if (!m_current.INST_LOGFILE_CREATE)
        return;
    if (m_programLog)
        m_programLog(text);
    else
        WriteMessageToLogFile(text);
}

// Splits on semicolons, trims each entry and drops the empty ones: "x; ;y;" gives x and y. Callers
// whose text may hold commas turn those into semicolons first.
QStringList TMailboxWork::SplitAddressList(const QString &text)
{
    QStringList list;
    for (const QString &entry : text.split(QLatin1Char(';'))) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            list << trimmed;
    }
    return list;
}

// An empty result stands for a blank setting as well as for one that cannot be turned into a path
// here; in the second case the reason goes to the results and the log. Callers treat both as
// having no folder.
QString TMailboxWork::AccountFolder(const QString &setting)
{
    try {
        const QString linux = plonix::os::LinuxPathFromSetting(setting);
        return linux.isEmpty() ? QString() : plonix::os::ResolvePath(linux);
    } catch (const plonix::os::WindowsPathError &error) {
        m_results.Add(error.Message());
        LogToFile(error.Message());
        return QString();
    }
}

void TMailboxWork::SetConnectionText(const QString &text)
{
    // The same mutex guards m_sentNotMoved, so code that holds it must not call this method or
    // ConnectionText.
    QMutexLocker lock(&m_stateMutex);
    m_connectionText = text;
}

QString TMailboxWork::ConnectionText() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_connectionText;
}

// Runs DoAccountWork for the current account, either directly or as a callback that is handed to
// the dialer. On both ways m_cancelAccount is cleared just before the work, so a cancel meant for
// an earlier account does not end this one.
void TMailboxWork::DialAccount(int mode)
{
    if (!m_current.INST_RAS_USE) {
        SetConnectionText(QStringLiteral("Verbonden"));
        m_cancelAccount = false;
        DoAccountWork(mode);
        return;
    }
    m_results.Add(QStringLiteral("Verbinding maken gestart."));
    TDialEvents events;
    events.line = [this](const QString &line) { m_results.Add(line); };
    events.state = [this](const QString &text) { SetConnectionText(text); };
    QString error;
    const bool started = m_dialer->DialAndWork(
        m_current,
        [this, mode] {
            m_cancelAccount = false;
            DoAccountWork(mode);
        },
        events, &error);
    // The two lines and the log entry below are for a dial that did not start; messages during the
    // work itself come from the work.
    if (started)
        return;
    m_results.Add(QStringLiteral("Verbinding maken mislukt."));
    m_results.Add(error);
    LogToFile(error);
}

void TMailboxWork::EndConnection()
{
    // Called whether or not the account dials, while the line about the broken connection is shown
    // just for accounts that do.
    m_dialer->HangUp();
    if (m_current.INST_RAS_USE)
        m_results.Add(QStringLiteral("Verbinding verbroken."));
    SetConnectionText(QStringLiteral("Niet verbonden"));
}

// Mails one finished message and reports its progress. The recipients are passed apart from the
// message, since the To and Cc lines in its headers are merely text to the mail server. The port,
// timeout and TLS setting are the same for the account's server and the support server.
TMailboxWork::TSendResult TMailboxWork::SendOne(const QByteArray &message, const QStringList &recipients,
                                                bool withLogin, const QString &server)
{
    TPreparedMail mail;
    mail.server = server;
    mail.port = m_settings.smtpPort;
    mail.timeoutSeconds = m_mailTimeout;
    // Without a login the name and password stay empty, so the account's password does not go to
    // another server such as the one for support.
    if (withLogin) {
        mail.user = m_current.INST_SMTP_USERNAME;
        mail.password = m_current.INST_SMTP_PASSWORD;
    }
    mail.from = m_current.INST_SENDER_EMAIL;
    mail.recipients = recipients;
    mail.message = message;
    mail.tls = m_settings.tls;
    mail.tlsAllowedBy =
        plonix::tls::TlsSettingPlace(QStringLiteral("PLONIX"), QStringLiteral("het INI-bestand van PlonixEDI"));
    mail.progress = [this](qint64 sent, qint64) { TransferWork(sent); };
    // The trace is set only when Intercept is on, and then puts the SMTP traffic line by line in
    // the results.
    if (m_settings.intercept) {
        mail.trace = [this](TMailTraceDirection direction, const QString &text) {
            switch (direction) {
            case TMailTraceDirection::Connect:
                m_results.Add(QStringLiteral("**** Connect intercept ****"));
                break;
            case TMailTraceDirection::Disconnect:
                m_results.Add(QStringLiteral("**** Disconnect intercept ****"));
                break;
            case TMailTraceDirection::Received:
                m_results.Add(QStringLiteral("<--- Receive intercept : ") + text);
                break;
            case TMailTraceDirection::Sent:
                m_results.Add(QStringLiteral("---> Send intercept    : ") + text);
                break;
            }
        };
    }
    // TransferBegin gets the full size in bytes, headers included, so the counts from the progress
    // callback can be set against it.
    TransferBegin(message.size());
    TSendResult result{SendPreparedMail(mail)};
    TransferEnd();
    return result;
}

// This and the three methods after it pass progress on to optional hooks; a hook that is not set
// is skipped, as when no window shows the transfer.
void TMailboxWork::TransferStep(int count)
{
    if (m_transfer.stepBegin)
        m_transfer.stepBegin(count);
}

void TMailboxWork::TransferBegin(qint64 expected)
{
    if (m_transfer.workBegin)
        m_transfer.workBegin(expected);
}

void TMailboxWork::TransferWork(qint64 done)
{
    if (m_transfer.work)
        m_transfer.work(done);
}

void TMailboxWork::TransferEnd()
{
    if (m_transfer.workEnd)
        m_transfer.workEnd();
}

// Tells support that a message could not be sent, at most once a day over all accounts. The day
// counts as used only after the notice has really gone.
void TMailboxWork::SendSupportNotice(const QString &file, const QString &error)
{
    const QDate today = Now().date();
    // A valid date of today or later stops the notice; an invalid date counts as never sent. A
    // support address without @ switches the notice off.
    if (!(m_settings.supportMailDate < today || !m_settings.supportMailDate.isValid()) ||
        !m_settings.supportAddress.contains(QLatin1Char('@')))
        return;
    // Only what support needs to act: the account, the file and the error;
    // the message itself stays with the grower.
    TOutgoingMessage message;
    message.fromName = m_current.INST_SENDER_NAME;
    message.from = m_current.INST_SENDER_EMAIL;
    message.to = QStringList{m_settings.supportAddress};
    message.subject = QStringLiteral("Let op: email-verzendprobleem bij %1 - %2")
                          .arg(m_current.INST_SENDER_NAME, m_current.INST_SENDER_EMAIL);
    message.date = Now();
    const QByteArray bytes = BuildTextMessage(
        message, {QStringLiteral("Account: ") + m_current.INST_CODE, QStringLiteral("Bestand: ") + file,
                  QStringLiteral("Fout   : ") + error});
    // Goes to the support server without a login. When this fails the date stays unchanged, so the
    // next message that fails tries again.
    const TSendResult result = SendOne(bytes, message.to, false, m_settings.supportServer);
    if (!result.mail.Sent()) {
        m_results.Add(QStringLiteral("Verzenden naar Plonix support is mislukt"));
        return;
    }
    // Written at once: a restart the same day, or a background run after
    // it, must not mail support again.
    m_settings.supportMailDate = today;
    if (!m_iniFile.isEmpty())
        WriteSupportMailDate(m_iniFile, today);
    m_results.Add(QStringLiteral("Bericht verzonden naar Plonix support"));
}

// Makes the folder with its parents when it is missing, and looks again afterwards. SendEnvelopes
// calls it before mailing and not after, so that a sent message has somewhere to go.
bool TMailboxWork::ProcessedFolderReady(const QString &processedFolder)
{
    m_results.Add(QStringLiteral("Verwerkt directory wordt gecontroleerd."));
    if (QFileInfo(processedFolder).isDir())
        return true;
    m_results.Add(QStringLiteral("Verwerkt directory bestaat niet."));
    if (!QDir().mkpath(processedFolder) || !QFileInfo(processedFolder).isDir())
        return false;
    m_results.Add(QStringLiteral("Verwerkt directory is gemaakt."));
    return true;
}

// Moves both files to the processed folder and returns true only when both got there. A failed
// payload does not keep the envelope from being tried: once the envelope has left the outbox, the
// message is no longer picked up.
bool TMailboxWork::MovePayloadAndEnvelope(const QString &payload, const QString &envelope,
                                          const QString &processedFolder)
{
    const auto move = [this, &processedFolder](const QString &file, const char *failed, const char *removed,
                                               const char *renamed) {
        const QString target = processedFolder + QFileInfo(file).fileName();
        if (ReplaceFile(file, target))
            return true;
        m_results.Add(QString::fromUtf8(failed));
        // Clears a file of that name out of the way and tries once more. If the second rename
        // fails too, the file stays in the outbox.
        QFile::remove(target);
        m_results.Add(QString::fromUtf8(removed));
        if (!ReplaceFile(file, target))
            return false;
        m_results.Add(QString::fromUtf8(renamed));
        return true;
    };
    m_results.Add(QStringLiteral("Bestand wordt hernoemd:") + payload);
    const bool payloadMoved = move(payload, "Bestand kon niet hernoemd worden.",
                                   "Bestand is verwijderd in de verwerkt map.", "Bestand is hernoemd.");
    m_results.Add(QStringLiteral("Envelop wordt nu hernoemd."));
    const bool envelopeMoved = move(envelope, "Envelop kon niet hernoemd worden.",
                                    "Envelop is verwijderd in de verwerkt map.", "Envelop is hernoemd.");
    return payloadMoved && envelopeMoved;
}

// Called when a sent message could not be moved completely. It first tries to give the envelope
// another name on disk, which also holds after a restart, and falls back on a list in memory.
void TMailboxWork::KeepFromResending(const QString &envelope)
{
    // The envelope may have moved while its payload did not; then there is nothing left that could
    // be sent again.
    if (!QFileInfo::exists(envelope))
        return;
    // "<name>.<ext>.verzonden" no longer matches "*.<ext>": the grower
    // finds it beside the payload, and the send step passes it over.
    const QString aside = envelope + QStringLiteral(".verzonden");
    // An existing ".verzonden" file is not overwritten, since it belongs to an earlier message. In
    // that case the path goes into m_sentNotMoved, which SendEnvelopes checks and which lasts as
    // long as this object.
    if (!QFileInfo::exists(aside) && ReplaceFile(envelope, aside))
        return;
    QMutexLocker lock(&m_stateMutex);
    if (!m_sentNotMoved.contains(envelope))
        m_sentNotMoved << envelope;
}

// Moves the given names out of the outbox and reports the first one. SendEnvelopes passes the
// payload followed by its envelope, so the envelope does not stay behind without its payload.
void TMailboxWork::RefuseLink(const QString &folder, const QStringList &names)
{
    // Into "Ongeldig" of the outbox: the link itself moves, never what it
    // names, and it is not looked at again in the next cycle.
    const QString resolved = plonix::os::ResolvePath(folder + QStringLiteral("Ongeldig"));
    const QString invalid = resolved + QLatin1Char('/');
    // A folder of that name that is itself a link could lead anywhere.
    bool moved = !IsLink(resolved) && QDir().mkpath(invalid);
    for (const QString &name : names) {
        // exists() follows a link and reports a broken one as missing, so IsLink is needed as
        // well. A name that is not there is passed over, and after the first failed move the
        // remaining names are left alone.
        if (moved && (QFileInfo::exists(folder + name) || IsLink(folder + name)))
            moved = ReplaceFile(folder + name, invalid + name);
    }
    const QString text =
        moved ? QStringLiteral("%1 NIET verzonden. Het bestand is een koppeling naar een ander bestand; het is "
                               "verplaatst naar %2")
                    .arg(names.value(0), invalid)
              : QStringLiteral("%1 NIET verzonden. Het bestand is een koppeling naar een ander bestand; het kan niet "
                               "naar %2 verplaatst worden.")
                    .arg(names.value(0), invalid);
    m_results.AddError(text);
    LogToFile(text);
}

// Turns each outbox file that has a header into a payload and an envelope, which SendEnvelopes
// then picks up. A file that must wait or cannot be sent stays where it is for a later cycle.
void TMailboxWork::TransformOutboxFiles(const QString &outboxFolder, const QString &sender,
                                        const QString &envelopeExtension)
{
    if (outboxFolder.isEmpty() || !QFileInfo(outboxFolder).isDir())
        return;
    const QString folder = outboxFolder.endsWith(QLatin1Char('/')) ? outboxFolder : outboxFolder + QLatin1Char('/');
    // Both lists are taken before the loop starts, so payloads made along the way are not treated
    // as new outbox files in the same run.
    QStringList files = FilesMatching(folder, QStringLiteral("*.edi"));
    files += FilesMatching(folder, QStringLiteral("*.txt"));
    TOutboxParseOptions options;
    options.skipBlankLead = true;
    options.lastLineNeedsLineFeed = true;
    for (const QString &name : files) {
        const QString path = folder + name;
        if (IsLink(path)) {
            RefuseLink(folder, {name});
            continue;
        }
        QFile input;
        QString reason;
        // A file that cannot be read ends the transformation for this cycle. SendEnvelopes catches
        // the exception and goes on with the envelopes that are there.
        if (!OpenOutboxFile(input, path, &reason))
            throw std::runtime_error(QStringLiteral("%1 kan niet gelezen worden: %2").arg(path, reason).toStdString());
        if (input.size() > kMaxOutboxFileBytes) {
            m_results.Add(QStringLiteral("%1 is groter dan %2 MB en wordt niet verstuurd.")
                              .arg(name)
                              .arg(kMaxOutboxFileBytes / (1024 * 1024)));
            continue;
        }
        const QByteArray bytes = input.readAll();
        if (input.error() != QFileDevice::NoError)
            throw std::runtime_error(QStringLiteral("%1 kan niet gelezen worden: %2")
                                         .arg(path, input.errorString())
                                         .toStdString());
        input.close();
        const TOutboxFile outbox = ParseOutboxFile(bytes, options);
        // The first recipient becomes the To address of the envelope; the others join the Cc
        // addresses further down.
        const QStringList recipients = SplitAddressList(outbox.header.recipient);
        if (recipients.isEmpty() || outbox.header.subject.trimmed().isEmpty())
            continue;  // no header, or not sendable: untouched

        // completeBaseName drops only the last extension, so "a.b.edi" gives "a.b", and "a.b.tmp"
        // for the temporary file.
        const QString base = QFileInfo(name).completeBaseName();
        const QString envelope = folder + base + QLatin1Char('.') + envelopeExtension;
        const QString temporary = folder + base + QStringLiteral(".tmp");
        // With "dat" in the header, order.edi becomes order.dat. Without an extension the payload
        // keeps the outbox file's own name and later replaces that file.
        const QString payloadName =
            outbox.header.attextension.trimmed().isEmpty() ? name : base + QLatin1Char('.') + outbox.header.attextension;
        const QString payload = folder + payloadName;
        // An envelope of that name whose payload is still waiting is a
        // message of its own: it is sent first, this file waits.
        if (QFileInfo::exists(envelope)) {
            // For example, a.edi and a.txt share one envelope name. After a.edi is done its
            // envelope is there with a payload beside it, so a.txt waits until that message has
            // left. An envelope that is unreadable or has lost its payload does not count as
            // waiting and may be replaced.
            TSendEnvelope waiting;
            bool pending = ReadSendEnvelope(envelope, waiting);
            try {
                pending = pending && QFileInfo::exists(EnvelopePayloadPath(waiting));
            } catch (const plonix::os::WindowsPathError &) {
                // When the payload path cannot be worked out, the envelope counts as waiting, so
                // it is not overwritten on a guess.
                pending = true;
            }
            if (pending) {
                m_results.Add(QStringLiteral("%1 wacht: de envelop %2 van een eerder bericht is nog niet verstuurd.")
                                  .arg(name, QFileInfo(envelope).fileName()));
                continue;
            }
        }
        // The rename further down would replace this file without a word, so an existing payload
        // has to go first. A payload with the outbox file's own name is exempt, because replacing
        // that file is the intention.
        if (payloadName != name && QFileInfo::exists(payload)) {
            m_results.Add(QStringLiteral("%1 wacht: het bestand %2 van een eerder bericht is nog niet verstuurd.")
                              .arg(name, payloadName));
            continue;
        }

        // Made new: whatever stands under that name (a link another account
        // planted after the remove) is never written through.
        QFile::remove(temporary);
        bool written = false;
        {
            // NewOnly fails when the name already exists. The block closes the file before it is
            // renamed.
            QFile out(temporary);
            written = out.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                      out.write(outbox.payload) == outbox.payload.size() && out.flush();
        }
        QStringList copies = recipients.mid(1);
        copies += SplitAddressList(outbox.header.cc);
        const QString contType = outbox.header.conttype.trimmed();
        // An empty type, or one with EDIFACT in it in any case, leaves the type in the envelope
        // blank; any other type is passed on.
        const bool otherType = !contType.isEmpty() && !contType.contains(QLatin1String("EDIFACT"), Qt::CaseInsensitive);
        QString error;
        // The envelope already names the final payload, which is still under its temporary name
        // here. The rename comes last, so until then the outbox file is untouched and a failure
        // can be undone by removing the two new files.
        written = written && WriteSendEnvelope(envelope, payload, outbox.header.subject, sender, recipients.first(),
                                               Now(), copies.join(QLatin1Char(';')), otherType ? contType : QString(),
                                               &error);
        if (written && QFileInfo::exists(envelope) && QFileInfo::exists(temporary)) {
            if (ReplaceFile(temporary, payload)) {
                // When the payload kept the name, the rename has already replaced the outbox file,
                // and a remove here would delete the payload.
                if (payloadName != name)
                    QFile::remove(path);
                continue;
            }
        }
        // Both or neither: the outbox file stays for the next cycle.
        QFile::remove(envelope);
        QFile::remove(temporary);
        m_results.Add(QStringLiteral("%1 kon niet omgezet worden; het blijft staan.").arg(name));
    }
}

// Mails a short notice with company name and program version once per period. None of its failures
// stops the cycle; SendEnvelopes goes on with the outbox whatever happens here.
void TMailboxWork::SendInfoMail()
{
    if (!m_current.INST_INFO_INFOMAIL)
        return;
    // An account that dials sends this mail only over a connection that is up.
    if (m_current.INST_RAS_USE && !m_dialer->Connected())
        return;
    const QDate today = Now().date();
    // With a frequency of 7 and a last mail on day 1, days 2 to 7 are skipped and day 8 sends.
    // Without a valid last date it goes at once.
    if (m_current.INST_INFO_LAST_INFOMAIL.isValid() &&
        today < m_current.INST_INFO_LAST_INFOMAIL.addDays(m_current.INST_INFO_FREQUENCY))
        return;
    // Stored before sending: a failed info mail waits for the next period.
    try {
        StoreLastInfoMail(m_dmMain.Transaction(), m_current.INST_CODE, today);
        // The copy in memory follows the database, so that a next cycle with the same account data
        // does not send it again. A database error returns before anything is mailed.
        m_current.INST_INFO_LAST_INFOMAIL = today;
    } catch (const plonix::firebird::FirebirdError &error) {
        m_results.Add(error.Text());
        LogToFile(error.Text());
        return;
    }
    const auto version = plonix::os::ReadFileVersion(QString());
    const QString versionText = version ? QStringLiteral("%1.%2.%3.%4")
                                              .arg(version->major)
                                              .arg(version->minor)
                                              .arg(version->release)
                                              .arg(version->build)
                                        : QString();
    TOutgoingMessage message;
    message.fromName = m_current.INST_SENDER_NAME;
    message.from = m_current.INST_SENDER_EMAIL;
    // This setting may separate addresses with commas, while SplitAddressList knows just the
    // semicolon.
    message.to = SplitAddressList(QString(m_current.INST_INFO_SEND_TO).replace(QLatin1Char(','), QLatin1Char(';')));
    message.subject = QStringLiteral("InfoMail PlonixEDI");
    message.date = Now();
    const QByteArray bytes =
        BuildTextMessage(message, {QStringLiteral("InfoMail PlonixEDI"), QString(48, QLatin1Char('-')),
                                   QStringLiteral("Bedrijfsnaam: ") + m_current.INST_INFO_COMPANY_NAME,
                                   QStringLiteral("Versie      : ") + versionText});
    const TSendResult result =
        SendOne(bytes, message.to, m_current.INST_SMTP_AUTHENTICATION, m_current.INST_SMTP_SERVER);
    switch (result.mail.outcome) {
    case TPreparedMailResult::Outcome::Sent:
        break;
    case TPreparedMailResult::Outcome::ConnectFailed:
        // The cycle goes on: the outbox is more important than the info mail.
        m_results.Add(result.mail.errorText);
        LogToFile(result.mail.errorText);
        EndConnection();
        break;
    case TPreparedMailResult::Outcome::LoginFailed:
        m_results.Add(QStringLiteral("Authenticatie SMTP server is mislukt. Controleer gebruikersnaam en wachtwoord."));
        break;
    case TPreparedMailResult::Outcome::SendFailed:
        m_results.Add(result.mail.errorText);
        LogToFile(result.mail.errorText);
        break;
    }
}

// The send step of one account: info mail, lock on the outbox, transformation of outbox files, and
// then one mail per envelope. A message that was sent moves to VERWERKT together with its
// envelope; one that fails stays for the next cycle. The results are saved to the cycle log on the
// early return as well as at the end.
void TMailboxWork::SendEnvelopes()
{
    SendInfoMail();
    m_results.Add(QStringLiteral("----- VERSTUREN %1 [%2]").arg(m_current.INST_CODE, StampNow()));
    const QString outbox = AccountFolder(m_current.INST_OUT_FOLDER);
    const QString extension = m_current.INST_OUT_ENVELOP_EXTENSION.trimmed();
    // Declared outside the block below, so the lock is held until the method returns and covers
    // transforming, mailing and moving. Without an outbox folder there is no lock, and nothing to
    // send either.
    std::unique_ptr<TOutboxLock> outboxLock;
    if (!outbox.isEmpty() && QFileInfo(outbox).isDir()) {
        const QString shown = outbox.endsWith(QLatin1Char('/')) ? outbox : outbox + QLatin1Char('/');
        outboxLock = std::make_unique<TOutboxLock>(shown);
        if (outboxLock->State() != TOutboxLock::TState::Held) {
            const QString text =
                outboxLock->State() == TOutboxLock::TState::HeldElsewhere
                    ? QStringLiteral("De verzendmap %1 wordt op dit moment door PlonixEDI op een andere werkplek "
                                     "verzonden; deze account verstuurt nu niets.")
                          .arg(shown)
                    : QStringLiteral("De verzendmap %1 kan niet vergrendeld worden (%2); deze account verstuurt nu "
                                     "niets.")
                          .arg(shown, outboxLock->Error());
            m_results.AddError(text);
            LogToFile(text);
            SaveResultsToCycleLog();
            return;
        }
    }
    m_results.Add(QStringLiteral("Beginnen met eventueel transformeren van Sarvik Kweker berichten."));
    // An error in the transformation is reported and goes no further, so envelopes that are
    // already complete are still sent.
    try {
        TransformOutboxFiles(outbox, m_current.INST_SENDER_EMAIL, extension);
    } catch (const std::exception &error) {
        m_results.Add(QStringLiteral("Fout opgetreden bij transformeren van Sarvik Kweker berichten: %1.")
                          .arg(QString::fromUtf8(error.what())));
    }
    m_results.Add(QStringLiteral("Einde eventueel transformeren van Sarvik Kweker berichten."));

    const QString folder = outbox.isEmpty() ? QString() : (outbox.endsWith(QLatin1Char('/')) ? outbox : outbox + QLatin1Char('/'));
    // Listed after the transformation, so that messages made just now go out in this same cycle.
    const QStringList envelopes =
        folder.isEmpty() ? QStringList() : FilesMatching(folder, QStringLiteral("*.") + extension);
    int sent = 0;
    TransferStep(int(envelopes.size()));
    if (envelopes.isEmpty()) {
        m_results.Add(QStringLiteral("Er zijn geen berichten te versturen."));
    } else {
        const QString processed = folder + QStringLiteral("VERWERKT/");
        for (const QString &envelopeName : envelopes) {
            const QString envelopePath = folder + envelopeName;
            {
                QMutexLocker lock(&m_stateMutex);
                if (m_sentNotMoved.contains(envelopePath)) {
                    // Released before AddError, because that calls the listener, which may ask for
                    // ConnectionText and would then wait for this same mutex.
                    lock.unlock();
                    m_results.AddError(QStringLiteral("%1 is al verzonden en wordt niet opnieuw verzonden; verplaats "
                                                      "het bericht zelf naar %2.")
                                           .arg(envelopeName, processed));
                    continue;
                }
            }
            TSendEnvelope envelope;
            if (!ReadSendEnvelope(envelopePath, envelope)) {
                m_results.Add(QStringLiteral("%1 NIET verzonden. Envelop kan niet gelezen worden!").arg(envelopeName));
                continue;
            }
            QString payloadPath;
            QString refused;
            // The name comes from a file that others can write, so it is tested before a path is
            // made from it. The checks after it look at the folder, at links and at the kind of
            // file.
            if (!IsPlainFileName(envelope.cntFile)) {
                refused = QStringLiteral("Ongeldige bestandsnaam in de envelop %1!").arg(envelopeName);
            } else {
                try {
                    payloadPath = EnvelopePayloadPath(envelope);
                } catch (const plonix::os::WindowsPathError &error) {
                    refused = error.Message();
                }
            }
            if (!refused.isEmpty()) {
                m_results.Add(QStringLiteral("%1 NIET verzonden. %2").arg(envelope.cntFile, refused));
                continue;
            }
            // What was sent moves to VERWERKT: only a payload of this outbox
            // may, never a file elsewhere that an envelope happens to name.
            if (QFileInfo(QFileInfo(payloadPath).absolutePath()).canonicalFilePath() !=
                QFileInfo(folder).canonicalFilePath()) {
                m_results.Add(QStringLiteral("%1 NIET verzonden. Het bestand ligt niet in de verzendmap %2!")
                                  .arg(envelope.cntFile, folder));
                continue;
            }
            if (IsLink(payloadPath)) {
                RefuseLink(folder, {QFileInfo(payloadPath).fileName(), envelopeName});
                continue;
            }
            if (!QFileInfo(payloadPath).isFile()) {
                m_results.Add(QStringLiteral("%1 NIET verzonden. Bestand niet gevonden!").arg(envelope.cntFile));
                continue;
            }
            QFile payloadFile;
            QString unreadable;
            // Opening through OpenOutboxFile also refuses a link that took the payload's place
            // after the IsLink test above.
            if (!OpenOutboxFile(payloadFile, payloadPath, &unreadable)) {
                m_results.Add(QStringLiteral("%1 NIET verzonden. %2").arg(envelope.cntFile, unreadable));
                continue;
            }
            const QByteArray payload = payloadFile.readAll();
            payloadFile.close();

            TOutgoingMessage message;
            message.from = envelope.from;
            // The To field may hold several addresses with commas or semicolons between them; each
            // becomes a recipient of its own.
            message.to = SplitAddressList(QString(envelope.to).replace(QLatin1Char(','), QLatin1Char(';')));
            message.cc = SplitAddressList(envelope.cc);
            message.subject = envelope.subject;
            message.date = Now();
            const QByteArray bytes = envelope.EdifactMode()
                                         ? BuildEdifactMessage(message, envelope.cntFile, payload)
                                         : BuildAttachmentMessage(message, envelope.cntFile, envelope.contType, payload);
            // What is sent must be able to move: a message mailed without
            // reaching VERWERKT would be mailed again at every cycle.
            if (!ProcessedFolderReady(processed)) {
                const QString text = QStringLiteral("%1 NIET verzonden. De map %2 kan niet gemaakt worden; de "
                                                    "berichten blijven in de verzendmap.")
                                         .arg(envelope.cntFile, processed);
                m_results.AddError(text);
                LogToFile(text);
                // The folder is the same for every envelope of this outbox, so the others would
                // fail in the same way and the loop ends.
                break;
            }
            const bool login = m_current.INST_SMTP_AUTHENTICATION;
            m_results.Add(QStringLiteral("Verbinding wordt gemaakt."));
            // The copy addresses have to be among the recipients, because a Cc line in the headers
            // does not deliver anything by itself.
            const TSendResult result = SendOne(bytes, message.to + message.cc, login, m_current.INST_SMTP_SERVER);
            bool stop = false;
            bool wasSent = false;
            // Only a failed connection ends the loop, as the next message needs the same server.
            // After a refused login or a failed send the loop goes on with the next envelope.
            if (result.mail.outcome == TPreparedMailResult::Outcome::ConnectFailed) {
                m_results.Add(QStringLiteral("Kan geen verbinding maken met %1.").arg(m_current.INST_SMTP_SERVER));
                // Why an encrypted connection could not be had is the user's
                // to read, not only the log's.
                if (result.mail.errorClass == QLatin1String("ETlsError"))
                    m_results.AddError(result.mail.errorText);
                LogToFile(result.mail.errorText);
                EndConnection();
                stop = true;
                m_results.Add(QStringLiteral("Verbinding maken met de smtp-server is mislukt"));
                LogToFile(QStringLiteral("Verbinding maken met de smtp-server is mislukt"));
            } else {
                m_results.Add(QStringLiteral("Verbonden met de SMTP server."));
                if (login)
                    m_results.Add(QStringLiteral("Authenticatie wordt gedaan"));
                if (result.mail.outcome == TPreparedMailResult::Outcome::LoginFailed) {
                    m_results.Add(
                        QStringLiteral("Authenticatie SMTP server is mislukt. Controleer gebruikersnaam en wachtwoord."));
                } else {
                    if (login)
                        m_results.Add(QStringLiteral("Authenticatie is gedaan, bericht wordt nu verzonden."));
                    if (result.mail.Sent()) {
                        wasSent = true;
                        m_results.Add(login ? QStringLiteral("Bericht is verzonden.")
                                            : QStringLiteral("%1 verzonden naar %2.").arg(envelope.cntFile, envelope.to));
                    } else {
                        m_results.Add(QStringLiteral("Exceptieklasse : ") + result.mail.errorClass);
                        m_results.Add(QStringLiteral("Exceptiebericht: ") + result.mail.errorText);
                        m_results.Add(QStringLiteral("Bericht %1 kon niet verzonden worden!").arg(envelope.cntFile));
                    }
                }
                m_results.Add(QStringLiteral("Verbinding met de SMTP server wordt verbroken."));
                m_results.Add(QStringLiteral("Verbinding met de SMTP server is verbroken."));
            }
            if (wasSent) {
                // Counted as soon as the server has taken the message, also when the move below
                // fails. The local count is for the closing line; the two members run on over the
                // accounts.
                ++m_sentToday;
                ++m_sentTotal;
                ++sent;
                if (!MovePayloadAndEnvelope(payloadPath, envelopePath, processed)) {
                    KeepFromResending(envelopePath);
                    const QString text = QStringLiteral("Bericht %1 is verzonden, maar kon niet naar %2 verplaatst "
                                                        "worden; het wordt niet opnieuw verzonden.")
                                             .arg(envelope.cntFile, processed);
                    m_results.AddError(text);
                    LogToFile(text);
                }
            } else {
                // A refused login can come without an error text, so the notice gets a fixed one
                // then.
                SendSupportNotice(envelope.cntFile, result.mail.errorText.isEmpty()
                                                        ? QStringLiteral("Authenticatie SMTP server is mislukt.")
                                                        : result.mail.errorText);
            }
            // A cancel is looked at after a message has been handled completely, including its
            // move, so a sent message is not left behind in the outbox by it.
            if (m_cancelAccount || stop)
                break;
        }
        m_results.Add((m_cancelAccount ? QStringLiteral("Afgebroken. Er zijn %1 berichten verstuurd.")
                                       : QStringLiteral("Gereed. Er zijn %1 berichten verstuurd."))
                          .arg(sent));
    }
    // Saved while outboxLock still exists; the lock is released when the method returns.
    SaveResultsToCycleLog();
}

}  // namespace plonix::edimail
