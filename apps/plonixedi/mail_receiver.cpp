// The receive step of PlonixEDI: every message of the account's mailbox is
// routed by the subject and sender rules and stored in the rule's folder.

#include "apps/plonixedi/app_exec.h"
#include "apps/plonixedi/envelope_file.h"
#include "apps/plonixedi/mailbox_work.h"
#include "apps/plonixedi/pop3_mailbox.h"

#include "core/security/zip_extractor.h"
#include "platform/firebird/firebird_error.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTime>

namespace plonix::edimail {

namespace {

// The largest message that is fetched; a larger one stays on the server
// and is reported, so one message cannot exhaust the workstation.
constexpr qint64 kMaxMessageBytes = qint64(256) * 1024 * 1024;

// Ends the handling of one message. ReceiveMessages catches it inside its loop, reports the text
// and goes on with the next message; as the throw skips MarkDeleted, the refused message is not
// marked.
class EMessageRefused : public std::runtime_error {
public:
    explicit EMessageRefused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &Text() const { return m_text; }

private:
    // Kept beside what(), so that the report gets the text without a conversion back from bytes.
    QString m_text;
};

// The file-name part of a sender's name; empty when nothing usable is left
// (an empty name, "." or "..", a control character).
QString SafeFileName(const QString &name)
{
    QString part = name;
    // Both separators count, whatever system the sender used: "C:\tmp\order.edi" and
    // "tmp/order.edi" both give "order.edi".
    const qsizetype slash = qMax(part.lastIndexOf(QLatin1Char('/')), part.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        part = part.mid(slash + 1);
    part = part.trimmed();
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return QString();
    for (const QChar c : part) {
        // One such character makes the whole name unusable; it is not cut out, and the caller
        // decides between a generated name and a refusal.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char(':'))
            return QString();
    }
    return part;
}

QString Extension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The text after the last dot, without the dot: "a.tar.zip" gives "zip". A name without a dot
    // gives an empty string, which matches no extension compared here.
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString WithOtherExtension(const QString &name, const QString &extension)
{
    // "order.msg" with "TXT" gives "order.TXT"; a name without a dot just gets the extension
    // added.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.left(dot)) + QLatin1Char('.') + extension;
}

// Written under a temporary name in the folder and renamed when whole.
void StoreFile(const QString &path, const QByteArray &bytes)
{
    // A failure is thrown and not returned, so that it leaves the message through the same path as
    // every other refusal. The temporary file is dropped when `file` goes without a commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EMessageRefused(QStringLiteral("Het bestand %1 kan niet geschreven worden: %2").arg(path, file.errorString()));
}

// The sender's file name from a Content-Disposition value.
QString DispositionFileName(const QString &disposition)
{
    const qsizetype at = disposition.toUpper().indexOf(QLatin1String("FILENAME="));
    if (at < 0)
        return QString();
    // 9 is the length of "FILENAME=". From `attachment; filename="order.edi"; size=12` the steps
    // leave `"order.edi"; size=12`, then `"order.edi"`, then `order.edi`.
    QString name = disposition.mid(at + 9);
    const qsizetype semicolon = name.indexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        name.truncate(semicolon);
    name = name.trimmed();
    // Double quotes go before single ones, so a name wrapped as "'a.edi'" loses both layers.
    while (name.startsWith(QLatin1Char('"')))
        name.remove(0, 1);
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('"')))
        name.chop(1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return SafeFileName(name);
}

}  // namespace

QString TMailboxWork::FolderForSubject(const QString &subject)
{
    // The subject is handed over in upper case, within the rules of the current account
    // (INST_CODE). ReceiveMessages takes a blank result as no rule and tries the sender next.
    return plonix::edimail::FolderForSubject(m_dmMain.Transaction(), m_current.INST_CODE, subject.toUpper());
}

QString TMailboxWork::FolderForSender(const QString &sender)
{
    return plonix::edimail::FolderForSender(m_dmMain.Transaction(), m_current.INST_CODE, sender.toUpper());
}

// At 09:30:00.000 message 3 starts at 34200000 + 3 and gets "34200003.TXT". The name is only
// found, not reserved: the caller must store the file before asking for another. `folder` must end
// in "/", because the name is appended directly.
QString TMailboxWork::GeneratedName(const QString &folder, int number)
{
    // Milliseconds since midnight plus the message number; a name that is
    // taken moves on to the next number, so no earlier file is replaced.
    qint64 value = QTime(0, 0).msecsTo(Now().time()) + number;
    for (;;) {
        const QString name = QString::number(value) + QStringLiteral(".TXT");
        if (!QFileInfo::exists(folder + name))
            return name;
        ++value;
    }
}

// Expects the archive to be stored in `folder` already and removes it whether unpacking succeeds
// or not. On false the caller refuses the message, so the archive can be fetched again from the
// server.
bool TMailboxWork::UnzipAttachment(const QString &folder, const QString &fileName, QString *error)
{
    // Unpacked into a folder of its own inside the rule folder first: a
    // member that would replace another file of the same name is refused
    // with the whole archive, so no earlier file is lost, and what is moved
    // into place is whole.
    const QString archive = folder + fileName;
    // Being inside the rule folder, it normally lets the moves below be plain renames on one file
    // system. The directory and whatever is left in it are removed when `staging` goes out of
    // scope.
    QTemporaryDir staging(folder + QStringLiteral(".unzip-XXXXXX"));
    TZipExtractor zip;
    if (m_transfer.unzip)
        zip.progress = m_transfer.unzip;
    QString reason;
    // The order matters: each step runs only if the one before succeeded, and Open and ExtractAll
    // fill `reason` themselves. An unusable staging folder stops the chain before either, hence
    // its own text below.
    bool ok = staging.isValid() && zip.Open(archive, reason) && zip.ExtractAll(staging.path(), reason);
    if (!staging.isValid())
        reason = QStringLiteral("In %1 kan niet uitgepakt worden.").arg(folder);
    QStringList members;
    if (ok) {
        // Hidden files are included, so that a member whose name starts with a dot is checked and
        // moved like the others. Paths are kept relative, as "sub/a.edi", to rebuild the same tree
        // in the rule folder.
        QDirIterator it(staging.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            members << QDir(staging.path()).relativeFilePath(it.next());
        // Every member is compared before the first one is moved, so a conflict in the last member
        // still leaves the rule folder unchanged.
        for (const QString &member : members) {
            QFile existing(folder + member);
            if (!existing.exists())
                continue;
            QFile unpacked(staging.path() + QLatin1Char('/') + member);
            // A file with the same bytes is no conflict. That lets an archive be received again
            // after an earlier attempt had already put its members in place.
            if (!existing.open(QIODevice::ReadOnly) || !unpacked.open(QIODevice::ReadOnly) ||
                existing.readAll() != unpacked.readAll()) {
                ok = false;
                reason = QStringLiteral("Het bestand %1 bestaat al in %2; het archief %3 wordt niet uitgepakt.")
                             .arg(member, folder, fileName);
                break;
            }
        }
    }
    if (ok) {
        for (const QString &member : members) {
            const QString target = folder + member;
            // A member in a subfolder needs that folder first; the rename does not create it.
            QDir().mkpath(QFileInfo(target).path());
            // QFile::rename does not replace an existing file. What is removed here has just been
            // found equal to the unpacked member.
            QFile::remove(target);
            if (!QFile::rename(staging.path() + QLatin1Char('/') + member, target)) {
                ok = false;
                reason = QStringLiteral("Het bestand %1 kan niet in %2 gezet worden.").arg(member, folder);
                // Members moved before this one stay in place; at a next attempt they compare
                // equal and do not stand in the way.
                break;
            }
        }
    }
    QFile::remove(archive);
    if (!ok && error)
        *error = reason;
    return ok;
}

// The parameters take the count before the number, while the texts print the number first: count 5
// and number 2 read "2 van 5". Swapped arguments would compile without a warning.
void TMailboxWork::WriteReceiveEnvelope(const QString &folder, const QString &subject, const QStringList &replyTo,
                                        const QString &from, int count, int number, const QString &fileName)
{
    if (!m_current.INST_IN_USE_ENVELOP)
        return;
    QString name;
    // `name` is filled in on failure too. A failed envelope is only reported: the message still
    // counts as stored and is marked for deletion by the caller.
    if (plonix::edimail::WriteReceiveEnvelope(folder, fileName, m_current.INST_IN_ENVELOP_EXTENSION, subject, replyTo,
                                              from, Now(), &name))
        m_results.Add(QStringLiteral("Opslaan van envelop %1 van %2 (%3).").arg(number).arg(count).arg(name));
    else
        m_results.Add(QStringLiteral("Fout bij maken van envelop %1 van %2 (%3).").arg(number).arg(count).arg(name));
}

void TMailboxWork::RunPostProcessing(int stored)
{
    // Without INST_AFTER_PROG_ALLWAYS the program runs only if something was stored; with it a run
    // that stored 0 files starts it as well. INST_AFTER_EXEC_PROG switches off both cases.
    if (!m_current.INST_AFTER_EXEC_PROG || !(m_current.INST_AFTER_PROG_ALLWAYS || stored > 0))
        return;
    TAppExec exec;
    exec.Clear();
    exec.ExeName = m_current.INST_AFTER_PROG_NAME;
    // The setting is passed as one list element; it is not split into separate parameters here.
    exec.ExeParams = QStringList{m_current.INST_AFTER_PROG_PARAMS};
    exec.Wait = m_current.INST_AFTER_PROG_WAIT;
    try {
        // Inside the try, because a Windows path in the setting throws before anything is started.
        exec.SetExePath(plonix::os::LinuxPathFromSetting(m_current.INST_AFTER_PROG_PATH));
        exec.Execute([this] { return m_cancelAccount.load(); });
    } catch (const EAppExec &error) {
        // A program that cannot run becomes a result line and nothing more; by then the mailbox
        // has been closed and the files are in place.
        m_results.Add(error.Message());
    } catch (const plonix::os::WindowsPathError &error) {
        m_results.Add(error.Message());
    }
}

// Each message passes the same stages: header, folder by rule, size, retrieval, damage check,
// storing, envelope, deletion mark. A stage that fails reports why and leaves the message
// unmarked, and the loop normally goes on. Errors of connecting, counting or closing end the whole
// step.
void TMailboxWork::ReceiveMessages()
{
    m_results.Add(QStringLiteral("----- OPHALEN %1 [%2]").arg(m_current.INST_CODE, StampNow()));
    TPop3Mailbox mailbox;
    try {
        mailbox.Connect(m_current.INST_POP_SERVER.trimmed(), m_current.INST_POP_USERNAME, m_current.INST_POP_PASSWORD,
                        m_mailTimeout, m_settings.tls);
    } catch (const EPop3Error &error) {
        m_results.Add(error.Message());
        LogToFile(error.Message());
        EndConnection();
        return;
    }
    // Covers a Connect that returns without throwing and still leaves no session.
    if (!mailbox.Connected()) {
        m_results.Add(QStringLiteral("Verbinding maken met de pop-server is mislukt"));
        LogToFile(QStringLiteral("Verbinding maken met de pop-server is mislukt"));
        return;
    }
    int count = 0;
    try {
        count = mailbox.Count();
    } catch (const EPop3Error &error) {
        m_results.Add(error.Message());
        LogToFile(error.Message());
        EndConnection();
        return;
    }
    m_results.Add(QStringLiteral("Controleren op aanwezigheid berichten."));
    m_results.Add(QStringLiteral("Er zijn %1 berichten aanwezig in de postbus.").arg(count));
    m_results.Add(QStringLiteral("Ophalen van alle aanwezige berichten uit de postbus."));

    // Uses the same "MSG" default as ReceiveEnvelopeName, so the comparison in senderName below is
    // made with the extension the envelopes really get.
    const QString envelopeExtension = m_current.INST_IN_ENVELOP_EXTENSION.trimmed().isEmpty()
                                          ? QStringLiteral("MSG")
                                          : m_current.INST_IN_ENVELOP_EXTENSION.trimmed();
    // Counts files, not messages: a message with three stored attachments adds three.
    // RunPostProcessing and the received totals use this number.
    int stored = 0;
    TransferStep(count);
    // Cancelling is tested between messages, so the loop does not leave a message half stored for
    // that reason. Message numbers start at 1.
    for (int n = 1; n <= count && !m_cancelAccount; ++n) {
        TPop3Header header;
        try {
            header = mailbox.Header(n);
        } catch (const EPop3Error &error) {
            m_results.Add(QStringLiteral("Bericht %1 van %2 heeft een onbekende berichtheader.").arg(n).arg(count));
            m_results.Add(error.Message());
            LogToFile(error.Message());
            continue;
        }
        if (header.subjectEncoded)
            m_results.Add(QStringLiteral("Berichtonderwerp: is base64 gecodeerd."));
        m_results.Add(QStringLiteral("Berichtonderwerp: ") + header.subject);

        QString folderSetting;
        try {
            folderSetting = FolderForSubject(header.subject);
            // The sender's rule is asked only when the subject gives no folder, so a subject rule
            // takes precedence.
            if (folderSetting.trimmed().isEmpty())
                folderSetting = FolderForSender(header.senderAddress);
        } catch (const plonix::firebird::FirebirdError &error) {
            m_results.Add(error.Text());
            LogToFile(error.Text());
            // A failed rule lookup skips this message alone; the next one asks the database again.
            continue;
        }
        if (folderSetting.trimmed().isEmpty()) {
            m_results.Add(QStringLiteral("Bericht %1 van %2 heeft geen geldig onderwerp.").arg(n).arg(count));
            // Without a rule there is no folder to store in, so the message is left unmarked and
            // not even retrieved.
            continue;
        }
        QString folder;
        try {
            folder = plonix::os::ResolvePath(plonix::os::LinuxPathFromSetting(folderSetting));
        } catch (const plonix::os::WindowsPathError &error) {
            m_results.Add(QStringLiteral("Bericht %1 van %2 heeft een onbekende berichtheader.").arg(n).arg(count));
            m_results.Add(error.Message());
            LogToFile(error.Message());
            continue;
        }
        // File names are appended to `folder` directly from here on, in GeneratedName and
        // UnzipAttachment too.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
            const QString text = QStringLiteral("Kan de map \"%1\" niet aanmaken.").arg(folderSetting);
            m_results.Add(QStringLiteral("Bericht %1 van %2 heeft een onbekende berichtheader.").arg(n).arg(count));
            m_results.Add(text);
            LogToFile(text);
            continue;
        }

        // The envelope's name of a stored file must not be the name of a
        // sender's file itself.
        const auto senderName = [&envelopeExtension](const QString &raw) {
            QString name = SafeFileName(raw);
            // With the extension "MSG", a sender's "order.msg" is stored as "order.TXT", and its
            // envelope becomes "ORDER.MSG". The case is ignored, so "order.Msg" is renamed as
            // well.
            if (!name.isEmpty() && Extension(name).compare(envelopeExtension, Qt::CaseInsensitive) == 0)
                name = WithOtherExtension(name, QStringLiteral("TXT"));
            return name;
        };
        // A sender's name taken by another file: the earlier file is kept
        // and the message waits on the server for the next cycle.
        const auto checkFree = [&folder](const QString &name, const QByteArray &bytes) {
            const QString path = folder + name;
            if (QFileInfo::exists(path)) {
                QFile existing(path);
                // The same bytes under the same name are let through, so a message that was stored
                // but not deleted in an earlier session can be handled again.
                if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != bytes)
                    throw EMessageRefused(
                        QStringLiteral("Het bestand %1 bestaat al in %2; het bericht blijft op de server.").arg(name, folder));
            }
        };
        try {
            // Asked before the retrieval, so that a message over the limit is refused without
            // being fetched. Retrieve gets the same limit for a message that turns out longer than
            // announced.
            const qint64 size = mailbox.Size(n);
            if (size > kMaxMessageBytes)
                throw EMessageRefused(QStringLiteral("Het bericht is groter dan %1 MB.").arg(kMaxMessageBytes / (1024 * 1024)));
            TransferBegin(size);
            const TPop3Message message =
                mailbox.Retrieve(n, [this](qint64 done, qint64) { TransferWork(done); }, kMaxMessageBytes);
            TransferEnd();
            // A part that does not decode is not the sender's file: nothing
            // of the message is stored and it stays on the server, so that
            // it can be sent again or fetched by hand.
            QString damage;
            // The body counts only for a message of one part; otherwise each part carries its own
            // damage. The loop below keeps the first damage found, so one text is reported however
            // many parts are hit.
            if (message.singlePart && !message.bodyDamage.isEmpty())
                damage = QStringLiteral("De inhoud is beschadigd (%1).").arg(message.bodyDamage);
            for (const TPop3Part &part : message.parts) {
                if (damage.isEmpty() && !part.damage.isEmpty())
                    damage = part.name.isEmpty()
                                 ? QStringLiteral("Een deel van het bericht is beschadigd (%1).").arg(part.damage)
                                 : QStringLiteral("De bijlage %1 is beschadigd (%2).").arg(part.name, part.damage);
            }
            if (!damage.isEmpty()) {
                const QString text = QStringLiteral("Bericht %1 van %2 wordt niet opgeslagen: %3 Het bericht blijft "
                                                    "op de server.")
                                         .arg(n)
                                         .arg(count)
                                         .arg(damage);
                m_results.AddError(text);
                LogToFile(text);
                // Leaves before anything is written, so one damaged attachment also holds back the
                // sound ones of the same message.
                continue;
            }
            if (message.singlePart) {
                QString name;
                if (m_current.INST_IN_ORIGINAL_FILENAME)
                    name = senderName(DispositionFileName(header.contentDisposition));
                // Reached when original names are not wanted and also when the sender's name is
                // missing or unusable: a message of one part is not refused over its name.
                if (name.isEmpty())
                    name = GeneratedName(folder, n);
                bool store = true;
                if (m_current.INST_IN_CHECK_CONTENT_TYPE &&
                    !header.contentType.contains(QLatin1String("EDIFACT"), Qt::CaseInsensitive)) {
                    const QString refused =
                        QStringLiteral("Bericht %1 van %2 bevat geen geldig Florinet-bericht (Application/Edifact).")
                            .arg(n)
                            .arg(count);
                    // Always said: a message that stays on the server for
                    // this reason must not stay there unexplained.
                    m_results.Add(refused);
                    // The account's choice to store such a message in spite of its type; the
                    // report above is given either way.
                    if (m_current.INST_IN_CONTENT_TYPE_ERROR) {
                        store = true;
                    } else {
                        store = false;
                        m_results.Add(QStringLiteral("Bericht %1 van %2 wordt niet verwerkt.").arg(n).arg(count));
                    }
                }
                if (store) {
                    // The name is checked before the file is written and the message marked only
                    // after both succeeded. A throw on the way therefore leaves it on the server.
                    checkFree(name, message.body);
                    m_results.Add(QStringLiteral("Opslaan van bestand %1 van %2 (%3).").arg(n).arg(count).arg(name));
                    StoreFile(folder + name, message.body);
                    WriteReceiveEnvelope(folder, header.subject, message.header.replyTo, header.senderAddress, count, n, name);
                    ++stored;
                    mailbox.MarkDeleted(n);
                }
                continue;
            }
            const int partCount = int(message.parts.size());
            for (const TPop3Part &part : message.parts) {
                m_results.Add(QStringLiteral("Verwerken van bericht %1 van %2.").arg(n).arg(count));
                // Text parts get a generated name and no envelope. Since that name is free,
                // checkFree is not needed for them.
                if (!part.attachment) {
                    // The first line with text: the library may lead the
                    // part with an empty line.
                    const QByteArray text = part.data.trimmed();
                    const qsizetype lineEnd = text.indexOf('\n');
                    const QString firstLine =
                        QString::fromLatin1(lineEnd < 0 ? text : text.left(lineEnd)).toUpper();
                    // Only a notice beside other parts is skipped: in a message of two parts,
                    // "This message has attachments." as first line stores nothing. The same text
                    // as the sole part is stored, and so is an empty part.
                    if (partCount < 2 || part.data.isEmpty() ||
                        !firstLine.contains(QLatin1String("THIS MESSAGE HAS ATTACHMENTS."))) {
                        const QString name = GeneratedName(folder, n);
                        StoreFile(folder + name, part.data);
                        ++stored;
                        m_results.Add(QStringLiteral("Opslaan van bestand %1 van %2 (%3).").arg(n).arg(count).arg(name));
                    }
                    continue;
                }
                if (part.name.contains(QLatin1String("=?UTF-8?B?"), Qt::CaseInsensitive))
                    m_results.Add(QStringLiteral("Filename: is base64 gecodeerd."));
                QString name;
                const QString plain = SafeFileName(part.name);
                if (Extension(plain).compare(QLatin1String("ZIP"), Qt::CaseInsensitive) == 0) {
                    // An archive keeps the sender's name even when original names are off, because
                    // the extension of the stored name decides below whether it is unpacked; a
                    // generated "34200003.TXT" would not be.
                    name = plain;
                } else if (m_current.INST_IN_ORIGINAL_FILENAME) {
                    name = senderName(part.name);
                    // Unlike a message of one part, an attachment without a usable name refuses
                    // the whole message instead of getting a generated name.
                    if (name.isEmpty())
                        throw EMessageRefused(QStringLiteral("Een bijlage heeft geen bruikbare bestandsnaam (\"%1\").")
                                                  .arg(part.name));
                } else {
                    name = GeneratedName(folder, n);
                }
                checkFree(name, part.data);
                // The archive must be on disk before UnzipAttachment, which opens it by folder and
                // name.
                StoreFile(folder + name, part.data);
                if (Extension(name).compare(QLatin1String("ZIP"), Qt::CaseInsensitive) == 0) {
                    QString reason;
                    if (!UnzipAttachment(folder, name, &reason))
                        throw EMessageRefused(reason);
                }
                WriteReceiveEnvelope(folder, header.subject, message.header.replyTo, header.senderAddress, count, n, name);
                ++stored;
            }
            // Reached when every part has been handled; a refusal at the last attachment skips it,
            // even if earlier ones are already stored.
            mailbox.MarkDeleted(n);
        } catch (const EMessageRefused &error) {
            // The refusal concerns this message alone, so the session stays open and the loop
            // continues.
            m_results.Add(QStringLiteral("Bericht %1 van %2 kan niet worden opgehaald.").arg(n).arg(count));
            m_results.Add(error.Text());
            LogToFile(error.Text());
        } catch (const EPop3Error &error) {
            m_results.Add(QStringLiteral("Bericht %1 van %2 kan niet worden opgehaald.").arg(n).arg(count));
            m_results.Add(error.Message());
            LogToFile(error.Message());
            // A message longer than announced stays on the server and the
            // session goes on; one that was dropped (a server that did not
            // come to the end) cannot: the rest waits for the next cycle.
            if (!mailbox.Connected())
                break;
        }
    }
    try {
        // The setting for leaving copies is applied here, once for the session; the loop marks
        // handled messages without looking at it.
        mailbox.Close(m_current.INST_POP_LEAVE_COPY);
    } catch (const EPop3Error &error) {
        m_results.Add(error.Message());
        LogToFile(error.Message());
        EndConnection();
        // Skips the closing line, the totals, the cycle log and the program afterwards; files
        // already stored stay where they are.
        return;
    }
    m_results.Add((m_cancelAccount ? QStringLiteral("Afgebroken. %1 Berichten opgeslagen.")
                                   : QStringLiteral("Gereed. %1 Berichten opgeslagen."))
                      .arg(stored));
    m_receivedToday += stored;
    m_receivedTotal += stored;
    // Comes before the program is started, so result lines added by RunPostProcessing are not yet
    // part of what is saved here.
    SaveResultsToCycleLog();
    // A cancelled account starts no program, even when files were stored before the cancel.
    if (!m_cancelAccount)
        RunPostProcessing(stored);
}

}  // namespace plonix::edimail
