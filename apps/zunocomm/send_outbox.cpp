/*
 * Mails the EDI and TXT files waiting in an outbox folder. ReadOutboxHeader splits a file into
 * bracketed tag lines and payload; SendOutboxFiles writes the payload to a work folder, builds the
 * one reused message from it and hands that to the SMTP client. While sending, the client's
 * OnMailSent callback moves the file to a sent subfolder, after which FinishSent copies and
 * removes it; files found in that subfolder at the start are finished before new mail goes out.
 * Faults in the settings or folders throw ESendConfigError and end the session, while a file that
 * cannot become a mail is set aside and the loop goes on.
 */
#include "apps/zunocomm/send_outbox.h"

#include "apps/zunocomm/helper_routines.h"
#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/mail_message.h"
#include "apps/zunocomm/mail/transfer_encodings.h"
#include "apps/zunocomm/mail/smtp_client.h"
#include "core/general/file_functions.h"
#include "platform/os/paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace zunocomm {

namespace {

// Ties a header tag to the member that takes its value, so that a new tag needs only a row in the
// table below.
struct TTag {
    const char *tag;
    QString TOutboxHeader::*value;
};

// Tags are written in capitals because they are compared with the upper-cased line. The closing
// bracket keeps one tag from being the start of another, so the order of the rows does not matter.
const TTag kTags[] = {
    {"[RECIPIENT]", &TOutboxHeader::recipient},   {"[CC]", &TOutboxHeader::cc},
    {"[SUBJECT]", &TOutboxHeader::subject},       {"[ATTEXTENSION]", &TOutboxHeader::attExtension},
    {"[CONTTYPE]", &TOutboxHeader::contType},     {"[ATTACHMENT]", &TOutboxHeader::attachment},
};

// An empty line counts as blank too, which is how ReadOutboxHeader recognises the start of a line.
// Only spaces are skipped; a tab makes the line non-blank.
bool IsBlank(const QByteArray &line)
{
    for (char c : line) {
        if (c != ' ')
            return false;
    }
    return true;
}

// Compares canonical paths, so links and ".." cannot make a path look as if it lies in a folder. A
// path that does not exist has no canonical form and counts as outside; a file at any depth below
// a folder counts as inside.
bool Inside(const QString &path, const QStringList &folders)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    for (const QString &folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        // The added slash keeps a neighbour with the same beginning out: with root /data/edi,
        // /data/edi/a.txt matches and /data/edi2/a.txt does not.
        if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Lets the window repaint and react during a session; it takes further events for at most 50 ms.
void ProcessEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

// The base class holds the text as a std::string for what(); the member keeps the QString itself.
ESendConfigError::ESendConfigError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

// Reads byte by byte so that the device is left exactly at the first payload byte, from where the
// caller reads the rest. Tag lines "[RECIPIENT]x" and "[SUBJECT]y", an empty line and then "UNB+"
// give two values and the payload "UNB+"; without the empty line the result is the same.
TOutboxHeader ReadOutboxHeader(QIODevice &file)
{
    TOutboxHeader header;
    QByteArray line;
    qint64 position = 0;
    char byte = 0;
    while (file.getChar(&byte)) {
        ++position;
        if (byte == '\n') {
            const QString text = QString::fromLatin1(line);
            const QString upper = text.toUpper();
            bool matched = false;
            for (const TTag &tag : kTags) {
                const QLatin1String name(tag.tag);
                if (upper.startsWith(name)) {
                    // The value is cut from the original text, not from the capitals, so it keeps
                    // its case. A tag that occurs twice keeps the last value.
                    header.*tag.value = text.mid(name.size());
                    matched = true;
                    break;
                }
            }
            line.clear();
            if (!matched)
                return header;  // that line is dropped; the payload follows it
            continue;
        }
        // Carriage returns are dropped from header lines, so CR LF and bare LF files read alike.
        if (byte == '\r')
            continue;
        // At the start of a line anything but "[" means the header is over. The byte belongs to
        // the payload and is put back; without that the payload would lose its first character.
        if (IsBlank(line) && byte != '[') {
            file.ungetChar(byte);
            return header;
        }
        line.append(byte);
    }
    return header;
}

// Cuts the outbox name at its first dot, not its last: "A1.B2.EDI" with extension ".xml" becomes
// "A1.xml". An extension that is blank or only dots gives "TXT".
QString PayloadFileName(const QString &outboxName, const QString &attExtension)
{
    QString extension = attExtension;
    while (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    extension = TrimRight(extension);
    if (extension.isEmpty())
        extension = QStringLiteral("TXT");
    const qsizetype dot = outboxName.indexOf(QLatin1Char('.'));
    return (dot < 0 ? outboxName : outboxName.left(dot)) + QLatin1Char('.') + extension;
}

// Tells whether data is unfit for 7bit: a byte above 127, or a line above the 998 characters that
// internet mail allows without its CR LF. A line of 998 passes, one of 999 does not; CR is not
// counted and only LF starts a new count.
bool NeedsBase64(const QByteArray &data)
{
    qsizetype lineLength = 0;
    for (char c : data) {
        if (static_cast<unsigned char>(c) > 127)
            return true;
        if (c == '\n') {
            lineLength = 0;
        } else if (c != '\r' && ++lineLength > 998) {
            return true;
        }
    }
    return false;
}

// Here either CR or LF ends a paragraph, and reaching kQpParagraphSize is already too long, not
// just passing it.
bool TooLongForQuotedPrintable(const QByteArray &data)
{
    qsizetype paragraph = 0;
    for (char c : data) {
        if (c == '\r' || c == '\n')
            paragraph = 0;
        else if (++paragraph >= kQpParagraphSize)
            return true;
    }
    return false;
}

// Empty pieces are dropped, so "a; ;b;" gives two entries and a text of only semicolons gives an
// empty list, which the caller treats as no recipient.
QStringList SplitAddressList(const QString &text)
{
    QStringList list;
    for (const QString &piece : text.split(QLatin1Char(';'))) {
        const QString item = piece.trimmed();
        if (!item.isEmpty())
            list.append(item);
    }
    return list;
}

namespace {

// A file the server accepted is moved here before anything else happens to
// it, so that a session broken off after the acceptance (also killed)
// finishes it instead of sending it again.
QString SentFolder(const QString &sendDir)
{
    return QDir(sendDir).filePath(QStringLiteral("zunocomm-verzonden"));
}

// The steps after a file was sent: its extra attachment removed, a copy in
// the processed folder, the file itself removed. A copy that fails shows
// its message and keeps the file in the sent folder, where the next session
// makes the copy (the file is never mailed again from there).
void FinishSent(const TSendSettings &settings, const QString &path, const QString &name, const QStringList &ediDirs,
                const TLogLine &log)
{
    // The header is read again from the file because leftovers of an earlier session come here
    // too, without a header in memory. The inner block closes the file before it is moved or
    // removed.
    QString attachment;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            attachment = TrimRight(ReadOutboxHeader(file).attachment);
    }
    // Only an attachment within the EDI folders is removed. It may be gone already when an earlier
    // session got this far but its copy failed.
    if (!attachment.isEmpty() && QFileInfo::exists(attachment) && Inside(attachment, ediDirs))
        QFile::remove(attachment);
    if (!TrimRight(settings.processedDir).isEmpty() && QFileInfo(settings.processedDir).isDir()) {
        const QString copy = QDir(settings.processedDir).filePath(name);
        if (!CopyFileWithMessage(path, copy)) {
            // A leftover already lies in the sent folder and stays there. A file still in the
            // outbox, because the move at acceptance did not succeed, is moved now; otherwise the
            // next session would take it for unsent.
            const QDir sent(SentFolder(settings.sendDir));
            QString kept = path;
            if (QFileInfo(path).absolutePath() != QFileInfo(sent.path()).absoluteFilePath()) {
                QDir().mkpath(sent.path());
                QFile::remove(sent.filePath(name));
                if (QFile::rename(path, sent.filePath(name)))
                    kept = sent.filePath(name);
            }
            if (log)
                log(QStringLiteral("Bestand ") + name + QStringLiteral(" is verzonden, maar kan niet gekopieerd worden naar ") +
                    copy + QStringLiteral("; het blijft staan als ") + kept + QLatin1Char('.'));
            return;
        }
    }
    QFile::remove(path);
}

// An outbox file that cannot be made into a mail goes aside, with the
// reason in the log; the files behind it are sent.
void SetAside(const TSendSettings &settings, const QString &path, const QString &name, const QString &reason,
              const TLogLine &log)
{
    const QString folder = QDir(settings.sendDir).filePath(QStringLiteral("Niet verzonden"));
    QDir().mkpath(folder);
    QString target = QDir(folder).filePath(name);
    // QFile::rename does not overwrite, so a free name is sought first: when "A.EDI" is taken the
    // file becomes "1_A.EDI", then "2_A.EDI".
    for (int i = 1; QFileInfo::exists(target); ++i)
        target = QDir(folder).filePath(QStringLiteral("%1_%2").arg(i).arg(name));
    const bool moved = QFile::rename(path, target);
    if (log)
        log(QStringLiteral("Bestand ") + name + QStringLiteral(" kan niet verzonden worden: ") + reason +
            (moved ? QStringLiteral(" Het is verplaatst naar ") + target
                   : QStringLiteral(" Het kan niet verplaatst worden naar ") + folder));
}

}  // namespace

TSendCounts SendOutboxFiles(const TSendSettings &settings, TmsSMTP &smtp, TmsMessage &message, const TLogLine &log)
{
    // The log callback may be empty, and calling an empty std::function throws.
    const auto Log = [&](const QString &line) {
        if (log)
            log(line);
    };
    if (settings.logSession || settings.logDetail || settings.logCounts)
        Log(QString());
    if (settings.logSession)
        Log(Stamped(QStringLiteral("Start verzenden:")));
    // Both settings are checked before a file is touched or a connection opened, so a wrong
    // setting leaves the outbox as it was.
    if (TrimRight(settings.senderAddress).isEmpty())
        throw ESendConfigError(QStringLiteral(
            "Eventuele berichten kunnen niet verzonden worden doordat in het stambestand 'Communicatie Instellingen' "
            "het 'E-mail adres' niet opgegeven is."));
    if (TrimRight(settings.sendDir).isEmpty() || !QFileInfo(settings.sendDir).isDir())
        throw ESendConfigError(QStringLiteral(
            "Ongeldige directory opgegeven bij 'Verzend-Directory EDI-bestanden' in het stambestand 'Communicatie "
            "Instellingen'."));

    const TSessionProgress &progress = settings.progress;
    progress.Animate(TComAnimation::MailOut, true);
    progress.Info(QStringLiteral("Bezig met verzenden bericht(en)"));
    TSendCounts counts;
    const QDir sendDir(settings.sendDir);
    // The names are gathered once; a file that arrives during the session waits for the next one.
    QStringList names = sendDir.entryList({QStringLiteral("*.EDI"), QStringLiteral("*.edi")}, QDir::Files, QDir::Unsorted);
    names += sendDir.entryList({QStringLiteral("*.TXT"), QStringLiteral("*.txt")}, QDir::Files, QDir::Unsorted);
    names.removeDuplicates();

    QStringList ediDirs = settings.ediDirs;
    // The outbox itself is also a permitted place for attachments.
    ediDirs.append(settings.sendDir);
    // Files an earlier session sent but did not finish are finished first.
    const QDir sentDir(SentFolder(settings.sendDir));
    for (const QString &name : sentDir.entryList(QDir::Files))
        FinishSent(settings, sentDir.filePath(name), name, ediDirs, log);
    // Removes the folder only when it is empty, so a leftover whose copy failed again keeps it in
    // place.
    QDir().rmdir(sentDir.path());
    const QString sender = TrimRight(settings.senderAddress);
    // Does nothing on an open connection. With smtpPerFile the connection can still be open from a
    // file that was set aside, and it is then used for the next one.
    const auto OpenSmtp = [&] {
        if (smtp.Connected())
            return;
        progress.Info(QStringLiteral("Bezig met openen SMTP socket"));
        smtp.Connect();
    };
    if (!settings.smtpPerFile)
        OpenSmtp();
    progress.Info(QStringLiteral("Bezig met verzenden"));
    struct TCloser {
        TmsSMTP &smtp;
        ~TCloser()
        {
            // An exception leaving a destructor would end the program, so it is swallowed here.
            try {
                smtp.Disconnect();
            } catch (...) {
                // Closing after a failure: the failure is what gets reported.
            }
        }
    } closer{smtp};

    // The moment the server accepted a file it is marked sent (moved aside),
    // before anything else may run: from then on it is never sent again.
    QString current, currentName;
    bool marked = false;
    std::function<void()> previous = smtp.OnMailSent;
    smtp.OnMailSent = [&] {
        // Made anew when needed, since the folder is removed after a file as soon as it is empty.
        QDir().mkpath(sentDir.path());
        const QString target = sentDir.filePath(currentName);
        QFile::remove(target);
        marked = QFile::rename(current, target);
        if (previous)
            previous();
    };
    // The callback refers to local variables of this function, so it must be taken off the client
    // before they go. Declared after them, this object is destroyed first, also when an exception
    // passes.
    struct TRestore {
        TmsSMTP &smtp;
        std::function<void()> &previous;
        ~TRestore() { smtp.OnMailSent = previous; }
    } restore{smtp, previous};

    for (const QString &name : names) {
        const QString path = sendDir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const TOutboxHeader header = ReadOutboxHeader(file);
        const QStringList recipients = SplitAddressList(header.recipient);
        const QStringList copies = SplitAddressList(header.cc);
        // Such a file stays in the outbox and is looked at again in the next session.
        if (recipients.isEmpty() || header.subject.trimmed().isEmpty()) {
            ++counts.skipped;
            continue;
        }
        const QString attachment = TrimRight(header.attachment);
        if (!attachment.isEmpty() && QFileInfo::exists(attachment) && !Inside(attachment, ediDirs)) {
            Log(QStringLiteral("Bijlage geweigerd (buiten de EDI-directories): ") + attachment + QStringLiteral(" in ") + name);
            ++counts.refused;
            continue;
        }
        // The payload goes to a work folder of its own.
        QTemporaryDir work(sendDir.filePath(QStringLiteral("zunocomm-XXXXXX")));
        // The payload can bear the outbox file's own name ("A.EDI" with extension "EDI") and would
        // overwrite it in the outbox. The work folder removes itself at the end of each pass, also
        // on continue or an exception.
        if (!work.isValid())
            throw ESendConfigError(QStringLiteral("In de directory ") + settings.sendDir +
                                   QStringLiteral(" kan geen werkmap worden gemaakt."));
        const QString payloadName = PayloadFileName(name, header.attExtension);
        const QString payloadPath = work.filePath(payloadName);
        {
            QFile payload(payloadPath);
            if (!payload.open(QIODevice::WriteOnly) || payload.write(file.readAll()) < 0 || !payload.flush())
                throw ESendConfigError(QStringLiteral("Het bestand ") + payloadPath +
                                       QStringLiteral(" kan niet worden geschreven."));
        }
        // Closed before sending, because the steps that follow move or remove the file by its
        // path, which some systems refuse for an open file.
        file.close();
        if (settings.logDetail) {
            Log(QStringLiteral("Aan:          ") + header.recipient);
            if (!header.cc.trimmed().isEmpty())
                Log(QStringLiteral("Cc:           ") + header.cc);
            Log(QStringLiteral("Onderwerp:    ") + header.subject);
            Log(QStringLiteral("Bestand:      ") + payloadName);
            if (!header.contType.trimmed().isEmpty())
                Log(QStringLiteral("Content-type: ") + header.contType);
            if (!attachment.isEmpty())
                Log(QStringLiteral("Bijlage:      ") + header.attachment);
        }
        // The same message object serves all files; without clearing, recipients and attachments
        // would carry over to the next mail.
        message.Clear();
        message.Sender().SetAddress(sender);
        for (const QString &address : recipients)
            message.Recipients().Add(address, QString());
        for (const QString &address : copies)
            message.CC().Add(address, QString());
        message.SetSubject(header.subject.left(255));
        TmsAttItem &item = message.Attachments().AddFile(payloadPath);
        if (!attachment.isEmpty() && QFileInfo::exists(attachment)) {
            try {
                message.Attachments().AddFile(attachment);
            } catch (const EMessageError &error) {
                SetAside(settings, path, name, error.Message(), log);
                ++counts.refused;
                continue;
            }
        }
        // The header's content type applies to the payload only, not to the extra attachment.
        // "binary/octet-stream" in any case goes as Base64; another type starts as 7bit and is
        // checked below.
        if (!header.contType.trimmed().isEmpty()) {
            item.SetContentType(header.contType.left(255));
            item.SetTransferEncoding(header.contType.toUpper().contains(QLatin1String("BINARY/OCTET-STREAM")) ? kEncBase64
                                                                                                                : kEnc7bit);
        }
        // A line too long for the quoted-printable coder (EDIFACT without
        // line breaks) goes as Base64, which takes any line.
        for (int i = 0; i < message.Attachments().Count(); ++i) {
            TmsAttItem &part = message.Attachments().Item(i);
            // For example, a 1200-character EDIFACT payload on one line, marked 7bit, exceeds 998
            // and is switched to Base64.
            if ((part.TransferEncoding() == kEnc7bit && NeedsBase64(part.Data())) ||
                (part.TransferEncoding() == kEncQuotedPrintable && TooLongForQuotedPrintable(part.Data())))
                part.SetTransferEncoding(kEncBase64);
        }
        if (settings.smtpPerFile)
            OpenSmtp();
        // Set before SendMessage, because the callback that moves the file runs inside that call
        // and reads both.
        current = path;
        currentName = name;
        // Only faults in making the mail are caught. Other errors leave the function and end the
        // session; a file not yet accepted is still in the outbox then, and one already moved is
        // finished by the next session.
        try {
            smtp.SendMessage();
        } catch (const EMailCoderError &error) {
            // Raised while the mail was made, before the server heard of it:
            // the file's own fault, the connection is as it was.
            SetAside(settings, path, name, error.Message(), log);
            ++counts.refused;
            continue;
        } catch (const EMessageParserError &error) {
            SetAside(settings, path, name, error.Message(), log);
            ++counts.refused;
            continue;
        }
        ProcessEvents();
        ++counts.sent;
        if (settings.smtpPerFile)
            smtp.Disconnect();
        // The callback has normally moved the file by now; if the move failed, it is finished from
        // its place in the outbox.
        FinishSent(settings, marked ? sentDir.filePath(name) : path, name, ediDirs, log);
        marked = false;
        QDir().rmdir(sentDir.path());
        // Twenty steps of 50 ms sleep make at least one second; handling events in between keeps
        // the window alive.
        if (settings.pauseAfterFile) {
            for (int i = 0; i < 20; ++i) {
                ProcessEvents();
                QThread::msleep(50);
            }
        }
    }
    // Refused files are missing from these totals, but each has had its own log line with the
    // reason.
    if (settings.logCounts) {
        Log(QStringLiteral("Aantal verzonden berichten: ") + QString::number(counts.sent));
        if (counts.skipped > 0)
            Log(QStringLiteral("Aantal niet verzonden berichten zonder recipient(s)/subject: ") +
                QString::number(counts.skipped));
    }
    progress.Info(QString());
    progress.Animate(TComAnimation::MailOut, false);
    if (settings.logSession)
        Log(Stamped(QStringLiteral("Einde verzenden:")));
    return counts;
}

}  // namespace zunocomm
