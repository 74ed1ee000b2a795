/*
 * Reads a POP3 mailbox through VMime and turns its messages into Qt values: header fields, decoded
 * bodies and attachments, with a note where base64 content is damaged. Connect has to succeed
 * first, because the other calls work on the session, store and folder it leaves in the shared
 * Impl; the folder pointer doubles as the sign that the mailbox is usable. Retrieve fetches the
 * bytes through RetrieveRaw, which reads the socket itself, and then parses them and fills the
 * result with the helpers at the top. Deletions are only marks until Close ends the session, where
 * the caller chooses to keep or undo them. VMime errors in the mailbox operations are rethrown as
 * EPop3Error.
 */
#include "apps/plonixedi/pop3_mailbox.h"

#include <QElapsedTimer>
#include <QTimeZone>

#include <vmime/vmime.hpp>
#include <vmime/net/pop3/POP3Command.hpp>
#include <vmime/net/pop3/POP3Connection.hpp>
#include <vmime/net/pop3/POP3Store.hpp>

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>

#include <array>
#include <chrono>
#include <mutex>

namespace plonix::edimail {

namespace {

// Every wait of the connection ends after the time-out: a server that
// stops answering does not hold the cycle.
class TTimeout : public vmime::net::timeoutHandler {
public:
    // The clock starts at construction, so a handler that is never reset still runs out.
    explicit TTimeout(int seconds) : m_seconds(seconds) { resetTimeOut(); }
    bool isTimeOut() override
    {
        // The steady clock does not move when the system time is changed, so such a change can
        // neither end a wait early nor stretch it.
        return std::chrono::steady_clock::now() - m_start > std::chrono::seconds(m_seconds);
    }
    void resetTimeOut() override { m_start = std::chrono::steady_clock::now(); }
    // False tells the library to give up the operation, which it does with an exception; true
    // would let it go on waiting.
    bool handleTimeOut() override { return false; }

private:
    int m_seconds;
    std::chrono::steady_clock::time_point m_start;
};

// Why the encoded text of a base64 part does not decode to what was sent:
// a character outside the alphabet, "=" before the end, or a length that is
// no multiple of four. Empty for a part that decodes.
QString Base64Damage(const std::string &encoded)
{
    // Counts alphabet characters and padding together, without white space. "QQ==" gives length 4
    // and padding 2 and passes, "QUJ" stops at length 3 and is incomplete, and in "QQ=A" the "A"
    // after the padding is reported as a foreign character. Empty text has length 0 and passes.
    qsizetype length = 0;
    int padding = 0;
    for (const char c : encoded) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t')
            continue;
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                              c == '/';
        if (c == '=') {
            ++padding;
        } else if (!alphabet || padding > 0) {
            return QStringLiteral("tekens die niet bij base64 horen");
        }
        ++length;
    }
    // The padding needs its own test: "Q===" has a length of four but three padding characters,
    // which no encoder produces.
    if (padding > 2 || length % 4 != 0)
        return QStringLiteral("onvolledige base64-gegevens");
    return QString();
}

// Other encodings, and a missing content, give an empty text: no damage is then reported, but
// nothing was checked either.
QString DamageOf(const vmime::shared_ptr<const vmime::contentHandler> &content)
{
    if (!content || content->getEncoding().getName() != vmime::encodingTypes::BASE64)
        return QString();
    std::string raw;
    vmime::utility::outputStreamStringAdapter out(raw);
    // extractRaw gives the text still encoded as it came; extract would decode it and the faulty
    // characters could no longer be seen.
    content->extractRaw(out);
    return Base64Damage(raw);
}

// The library asks the factory for a handler when it needs one, so each gets its own clock while
// the number of seconds is shared.
class TTimeoutFactory : public vmime::net::timeoutHandlerFactory {
public:
    explicit TTimeoutFactory(int seconds) : m_seconds(seconds) {}
    vmime::shared_ptr<vmime::net::timeoutHandler> create() override
    {
        return vmime::make_shared<TTimeout>(m_seconds);
    }

private:
    int m_seconds;
};

QString Utf8(const std::string &text)
{
    // The size is passed along, so a zero byte in the text does not cut it short.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QByteArray Bytes(const std::string &text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// The content after its transfer encoding is undone, as bytes: no character set is converted here,
// so the reader needs contentType for that.
QByteArray Extract(const vmime::shared_ptr<const vmime::contentHandler> &content)
{
    std::string buffer;
    vmime::utility::outputStreamStringAdapter out(buffer);
    content->extract(out);
    return Bytes(buffer);
}

QString FieldText(const vmime::shared_ptr<const vmime::header> &header, const char *name)
{
    if (!header->hasField(name))
        return QString();
    return Utf8(header->findField(name)->getValue()->generate());
}

// Joins folded lines and decodes "=?charset?...?=" words. Retrieve uses it for attachment names
// that still hold such words after the normal conversion.
QString DecodedWords(const std::string &raw)
{
    return Utf8(vmime::text::decodeAndUnfold(raw)->getConvertedText(vmime::charsets::UTF_8));
}

// The addresses of the Reply-To line of a raw header. The library reads
// Reply-To as one mailbox; a sender may name several.
QStringList ReplyToAddresses(const std::string &raw)
{
    const std::string::size_type end = raw.find("\r\n\r\n");
    // Only the part before the first empty line is searched, so a "Reply-To:" line in the body is
    // not taken for the header. Without an empty line the whole text counts as header.
    const QString head = Utf8(raw.substr(0, end == std::string::npos ? raw.size() : end));
    QString value;
    bool inReplyTo = false;
    for (const QString &line : head.split(QStringLiteral("\r\n"))) {
        // A line that begins with a space or tab continues the field before it; the pieces are
        // joined before parsing, as an address list is often folded between two addresses.
        if (inReplyTo && (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t')))) {
            value += line;
            continue;
        }
        // The first line that is no continuation ends the field, so a second Reply-To field is not
        // read.
        if (inReplyTo)
            break;
        if (line.startsWith(QLatin1String("Reply-To:"), Qt::CaseInsensitive)) {
            inReplyTo = true;
            // 9 is the length of "Reply-To:".
            value = line.mid(9);
        }
    }
    QStringList addresses;
    if (!inReplyTo)
        return addresses;
    vmime::addressList list;
    list.parse(value.toStdString());
    // Groups are flattened into their mailboxes, so the loop below sees single addresses only.
    const auto mailboxes = list.toMailboxList();
    for (size_t i = 0; mailboxes && i < mailboxes->getMailboxCount(); ++i) {
        const QString address = Utf8(mailboxes->getMailboxAt(i)->getEmail().toString());
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

// The whole field, parameters included, without its name.
QString WholeField(const vmime::shared_ptr<const vmime::header> &header, const char *name)
{
    if (!header->hasField(name))
        return QString();
    QString text = Utf8(header->findField(name)->generate());
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Cuts at the first colon, the one after the field name; later colons belong to the value.
    // "Content-Type: text/plain; charset=utf-8" becomes "text/plain; charset=utf-8".
    return text.mid(colon + 1).trimmed();
}

// Shared by Header and Retrieve. A field that is absent leaves the member of the result at its
// default, so callers have to reckon with empty values.
TPop3Header HeaderOf(const vmime::shared_ptr<const vmime::header> &header)
{
    TPop3Header result;
    if (header->hasField(vmime::fields::SUBJECT)) {
        const auto subject = header->Subject()->getValue<vmime::text>();
        result.subject = Utf8(subject->getConvertedText(vmime::charsets::UTF_8));
        const std::string raw = subject->generate();
        // Tested on the subject as the library writes it out again: "=?" in it means that it needs
        // encoded words.
        result.subjectEncoded = raw.find("=?") != std::string::npos;
    }
    if (header->hasField(vmime::fields::FROM)) {
        const auto from = header->From()->getValue<vmime::mailbox>();
        if (from) {
            result.senderAddress = Utf8(from->getEmail().toString());
            const QString name = Utf8(from->getName().getConvertedText(vmime::charsets::UTF_8)).trimmed();
            // Without a display name the address stands alone, so no empty name with angle
            // brackets appears.
            result.from = name.isEmpty() ? result.senderAddress
                                         : QStringLiteral("%1 <%2>").arg(name, result.senderAddress);
        }
    }
    if (header->hasField(vmime::fields::DATE)) {
        const auto date = header->Date()->getValue<vmime::datetime>();
        if (date) {
            const QDate day(date->getYear(), date->getMonth(), date->getDay());
            const QTime time(date->getHour(), date->getMinute(), date->getSecond());
            // The library gives the zone in minutes and QTimeZone wants seconds: +02:00 is 120,
            // which becomes 7200.
            result.date = QDateTime(day, time, QTimeZone(date->getZone() * 60));
        }
    }
    const QString priority = WholeField(header, "X-Priority").trimmed();
    // Maps the first digit to a range from 0 to 4: "1 (Highest)" gives 0, "3" gives 2, "0" would
    // give -1 and is held at 0, "9" is held at 4. Text that does not start with a digit leaves the
    // default.
    if (!priority.isEmpty() && priority.at(0).isDigit())
        result.priority = qBound(0, priority.at(0).digitValue() - 1, 4);
    if (header->hasField(vmime::fields::REPLY_TO)) {
        const auto mailbox = header->ReplyTo()->getValue<vmime::mailbox>();
        // At most one address is found here; Retrieve replaces the list with that of
        // ReplyToAddresses, which reads them all.
        if (mailbox && !mailbox->getEmail().isEmpty())
            result.replyTo << Utf8(mailbox->getEmail().toString());
    }
    result.contentType = WholeField(header, vmime::fields::CONTENT_TYPE);
    result.contentDisposition = WholeField(header, vmime::fields::CONTENT_DISPOSITION);
    return result;
}

// The trusted certificates of a PEM file, read once per file.
std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>> TrustedCertificates(const QString &file)
{
    static QMutex lock;
    static QHash<QString, std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>>> cache;
    // Held while the file is read too, so two threads that connect at the same time do not both
    // load it.
    QMutexLocker locker(&lock);
    if (cache.contains(file))
        return cache.value(file);
    std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>> certificates;
    QFile pem(file);
    if (pem.open(QIODevice::ReadOnly)) {
        const QByteArray all = pem.readAll();
        static const QByteArray kBegin("-----BEGIN CERTIFICATE-----");
        static const QByteArray kEnd("-----END CERTIFICATE-----");
        qsizetype from = 0;
        while ((from = all.indexOf(kBegin, from)) >= 0) {
            const qsizetype end = all.indexOf(kEnd, from);
            if (end < 0)
                break;
            // The block runs from the BEGIN marker through the END marker; each certificate is
            // imported by itself, so one that cannot be read does not take the others with it.
            const QByteArray block = all.mid(from, end + kEnd.size() - from) + '\n';
            try {
                auto certificate = vmime::security::cert::X509Certificate::import(
                    reinterpret_cast<const vmime::byte_t *>(block.constData()), size_t(block.size()));
                if (certificate)
                    certificates.push_back(certificate);
            } catch (const vmime::exception &) {
            }
            // Moves past this block; without it the same BEGIN marker would be found again and the
            // loop would not end.
            from = end + kEnd.size();
        }
    }
    // The result is kept for the life of the process, also when it is empty because the file could
    // not be opened. A changed file is therefore seen only after a restart.
    cache.insert(file, certificates);
    return certificates;
}

}  // namespace

// State of one connection. The folder is set last by Connect and cleared on failure and on Close,
// so a null folder means that there is no usable session, even if the store still exists.
struct TPop3Mailbox::Impl {
    vmime::shared_ptr<vmime::net::session> session;
    vmime::shared_ptr<vmime::net::store> store;
    vmime::shared_ptr<vmime::net::folder> folder;
    // Used for the waits of the library and also for how long RetrieveRaw keeps discarding an
    // oversized message.
    int timeoutSeconds = 20;

    vmime::shared_ptr<vmime::net::message> Message(int n)
    {
        if (!folder)
            throw EPop3Error(QStringLiteral("Er is geen verbinding met de POP3-server."));
        return folder->getMessage(static_cast<size_t>(n));
    }
};

TPop3Mailbox::TPop3Mailbox() : d(std::make_unique<Impl>()) {}

// An exception that leaves a destructor ends the program, so an error of the library while
// disconnecting is dropped. A caller that wants to know whether the end of the session succeeded
// calls Close first.
TPop3Mailbox::~TPop3Mailbox()
{
    try {
        if (d->store && d->store->isConnected())
            d->store->disconnect();
    } catch (const vmime::exception &) {
    }
}

// Opens the session, logs in and opens the default folder. The properties, verifier and time-out
// factory are set before connect(), because the TLS handshake and the login take place inside that
// call.
void TPop3Mailbox::Connect(const QString &host, const QString &user, const QString &password, int timeoutSeconds,
                           plonix::tls::TTlsRequirement tls)
{
    // Whether there is a password counts in this decision, as a password on a plain connection can
    // be read along the way.
    const bool tlsRequired = plonix::tls::TlsRequired(tls, !password.isEmpty());
    const QString service = QStringLiteral("POP3-server");
    try {
        d->session = vmime::net::session::create();
        vmime::utility::url url("pop3", host.toStdString(), kPort);
        d->store = d->session->getStore(url);
        // With APOP and SASL both off, the library logs in with plain USER and PASS. This is why
        // the TLS requirement matters so much here.
        d->store->setProperty("options.apop", false);
        d->store->setProperty("options.apop.fallback", false);
        d->store->setProperty("options.sasl", false);
        d->store->setProperty("options.sasl.fallback", false);
        d->store->setProperty("auth.username", user.toStdString());
        d->store->setProperty("auth.password", password.toStdString());
        // STLS whenever the server offers it; without it the login waits
        // for the requirement.
        d->store->setProperty("connection.tls", true);
        d->store->setProperty("connection.tls.required", tlsRequired);
        auto verifier = vmime::make_shared<vmime::security::cert::defaultCertificateVerifier>();
        const auto trusted = TrustedCertificates(plonix::tls::TrustedCertificatesFile());
        // One list serves both as root certificates and as certificates trusted by themselves.
        verifier->setX509RootCAs(trusted);
        verifier->setX509TrustedCerts(trusted);
        d->store->setCertificateVerifier(verifier);
        d->timeoutSeconds = timeoutSeconds > 0 ? timeoutSeconds : 20;
        d->store->setTimeoutHandlerFactory(vmime::make_shared<TTimeoutFactory>(d->timeoutSeconds));
        d->store->connect();
        d->folder = d->store->getDefaultFolder();
        // Read-write is needed for MarkDeleted; a folder opened read-only refuses deletions.
        d->folder->open(vmime::net::folder::MODE_READ_WRITE);
    } catch (const vmime::exceptions::command_error &error) {
        d->folder.reset();
        // A failure of STLS itself gets its own message, which names the place of the TLS setting;
        // other commands show the answer of the server.
        if (error.command() == "STLS")
            throw EPop3Error(plonix::tls::NoTlsRefusal(service, host, !password.isEmpty(),
                                                       plonix::tls::TlsSettingPlace(QStringLiteral("PLONIX"), QStringLiteral("het INI-bestand van PlonixEDI"))));
        QString text = QString::fromUtf8(error.what()) + QStringLiteral(": ") + QString::fromStdString(error.response());
        // The answer may repeat what was sent, so the password is masked before the text can reach
        // a log or screen. The test for empty is needed because an empty search text matches
        // everywhere.
        if (!password.isEmpty())
            text.replace(password, QStringLiteral("****"));
        throw EPop3Error(text.trimmed());
    } catch (const vmime::security::cert::certificateException &error) {
        d->folder.reset();
        throw EPop3Error(plonix::tls::CertificateRefusal(service, host, QString::fromUtf8(error.what())));
    } catch (const vmime::exceptions::tls_exception &error) {
        d->folder.reset();
        throw EPop3Error(plonix::tls::CertificateRefusal(service, host, QString::fromUtf8(error.what())));
    } catch (const vmime::exception &error) {
        d->folder.reset();
        QString text = QString::fromUtf8(error.what());
        if (!password.isEmpty())
            text.replace(password, QStringLiteral("****"));
        throw EPop3Error(text);
    }
}

bool TPop3Mailbox::Encrypted() const
{
    return d->store && d->store->isConnected() && d->store->isSecuredConnection();
}

// Room above the announced size, as servers may count differently: a quarter plus 64 KiB. An
// announced 1,000,000 gives 1,000,000 + 250,000 + 65,536 = 1,315,536; with a maximum of 1,200,000
// it is that maximum. A negative size counts as 0, and a maximum of 0 or less sets no ceiling.
qint64 TPop3Mailbox::RetrieveLimit(qint64 announced, qint64 maximum)
{
    const qint64 size = qMax<qint64>(0, announced);
    const qint64 limit = size + size / 4 + 64 * 1024;
    return maximum > 0 ? qMin(limit, maximum) : limit;
}

bool TPop3Mailbox::Connected() const
{
    return d->store && d->store->isConnected() && d->folder;
}

int TPop3Mailbox::Count()
{
    try {
        if (!d->folder)
            throw EPop3Error(QStringLiteral("Er is geen verbinding met de POP3-server."));
        return static_cast<int>(d->folder->getMessageCount());
    } catch (const vmime::exception &error) {
        throw EPop3Error(QString::fromUtf8(error.what()));
    }
}

qint64 TPop3Mailbox::Size(int n)
{
    try {
        auto message = d->Message(n);
        // The size has to be fetched first; the message object does not hold it by itself.
        d->folder->fetchMessage(message, vmime::net::fetchAttributes::SIZE);
        return static_cast<qint64>(message->getSize());
    } catch (const vmime::exception &error) {
        throw EPop3Error(QString::fromUtf8(error.what()));
    }
}

// Fetches the header without the body, so a caller can look at a message before it decides to
// retrieve it.
TPop3Header TPop3Mailbox::Header(int n)
{
    try {
        auto message = d->Message(n);
        d->folder->fetchMessage(message, vmime::net::fetchAttributes::FULL_HEADER);
        return HeaderOf(message->getHeader());
    } catch (const vmime::exception &error) {
        throw EPop3Error(QString::fromUtf8(error.what()));
    }
}

// Sends RETR and reads the answer line by line from the socket. The result has its line ends
// intact and the extra dots removed. Failure comes as an exception; a partial message is never
// returned.
QByteArray TPop3Mailbox::RetrieveRaw(int n, const std::function<void(qint64 done, qint64 total)> &progress,
                                     qint64 maximum)
{
    try {
        auto store = vmime::dynamicCast<vmime::net::pop3::POP3Store>(d->store);
        if (!store || !d->folder)
            throw EPop3Error(QStringLiteral("Er is geen verbinding met de POP3-server."));
        // Asked before RETR is sent: both use the same connection, and no other command may come
        // between RETR and the end of its answer.
        const qint64 expected = Size(n);
        const qint64 limit = RetrieveLimit(expected, maximum);
        // The library's own RETR drops the line end of the message's last
        // line with the terminator and leaves the stuffing dots in: the
        // answer is read here as RFC 1939 gives it.
        auto connection = store->getConnection();
        vmime::net::pop3::POP3Command::RETR(static_cast<unsigned long>(n))->send(connection);
        auto socket = connection->getSocket();
        QByteArray pending;
        QByteArray message;
        bool statusRead = false;
        // Past the limit the rest of the answer is read and thrown away, up
        // to its end line: the session then goes on, the message is never
        // marked and stays on the server, and QUIT still deletes the ones
        // stored before it. A server that does not come to the end within
        // the maximum and the time-out is dropped.
        bool cut = false;
        qint64 discarded = 0;
        QElapsedTimer sinceCut;
        std::array<vmime::byte_t, 16384> buffer{};
        if (progress)
            progress(0, expected);
        for (;;) {
            qsizetype end = 0;
            bool done = false;
            // Handles the complete lines in pending; an unfinished last line stays there until
            // more bytes arrive, so a line split over two reads is still seen whole.
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end + 1);
                pending.remove(0, end + 1);
                if (!statusRead) {
                    statusRead = true;
                    // The first line is the status, not part of the message. After a refusal no
                    // message text follows, so there is nothing left to read.
                    if (!line.startsWith("+OK"))
                        throw EPop3Error(QString::fromUtf8(line.trimmed()));
                    continue;
                }
                // The line end is taken off only for the comparison with the end line; the message
                // gets the line with its own line end.
                const QByteArray content = line.endsWith("\r\n") ? line.chopped(2) : line.chopped(1);
                if (content == ".") {
                    done = true;
                    break;
                }
                if (cut)
                    discarded += line.size();
                else
                    message += line.startsWith('.') ? line.mid(1) : line;
            }
            if (done)
                break;
            // Pending counts too, otherwise a server that sends no line ends could fill the memory
            // without the limit being noticed.
            if (!cut && message.size() + pending.size() > limit) {
                cut = true;
                discarded = message.size();
                message.clear();
                sinceCut.start();
            }
            // Discarding has room only if the maximum lies above the limit. With limit 1,315,536
            // and maximum 5,000,000 the rest may run on to 5,000,000 bytes; without a maximum, or
            // with the two equal, the sum is over at once and the connection is dropped. The timer
            // is read only after it was started, since cut comes first.
            if (cut && (discarded + pending.size() > qMax(limit, maximum) ||
                        sinceCut.elapsed() > qint64(d->timeoutSeconds) * 1000)) {
                // The rest of the answer cannot be read: the session cannot
                // go on, and without QUIT the server keeps every message.
                try {
                    // The socket goes first: with it closed, disconnecting the store can no longer
                    // send QUIT.
                    socket->disconnect();
                    store->disconnect();
                } catch (const vmime::exception &) {
                }
                d->folder.reset();
                throw EPop3Error(QStringLiteral("De server stuurt van bericht %1 meer dan de aangekondigde %2 bytes; "
                                                "het ophalen is afgebroken en de verbinding verbroken.")
                                     .arg(n)
                                     .arg(expected));
            }
            const size_t read = socket->receiveRaw(buffer.data(), buffer.size());
            // Zero means that no data is there yet, not the end; the short wait keeps the loop
            // from using the processor needlessly.
            if (read == 0) {
                socket->waitForRead(200);
                continue;
            }
            pending.append(reinterpret_cast<const char *>(buffer.data()), qsizetype(read));
            if (progress && statusRead && !cut)
                progress(message.size() + pending.size(), expected);
        }
        if (cut)
            throw EPop3Error(QStringLiteral("De server stuurt van bericht %1 meer dan de aangekondigde %2 bytes; het "
                                            "bericht wordt niet opgehaald en blijft op de server.")
                                 .arg(n)
                                 .arg(expected));
        // The last report has a total that is at least the real size, so progress ends at or below
        // 100% even when the server announced too little.
        if (progress)
            progress(message.size(), qMax(expected, qint64(message.size())));
        return message;
    } catch (const vmime::exception &error) {
        throw EPop3Error(QString::fromUtf8(error.what()));
    }
}

// Parses what RetrieveRaw returns. The damage texts are filled next to the data and do not stop
// the retrieval, so the caller decides what to do with a damaged part.
TPop3Message TPop3Mailbox::Retrieve(int n, const std::function<void(qint64 done, qint64 total)> &progress,
                                    qint64 maximum)
{
    const QByteArray bytes = RetrieveRaw(n, progress, maximum);
    try {
        const std::string raw(bytes.constData(), size_t(bytes.size()));
        vmime::shared_ptr<vmime::message> parsed = vmime::make_shared<vmime::message>();
        parsed->parse(raw);
        TPop3Message result;
        result.header = HeaderOf(parsed->getHeader());
        result.header.replyTo = ReplyToAddresses(raw);
        const auto body = parsed->getBody();
        // Without MIME parts the body itself is the content, so result.body is filled and
        // result.parts stays empty; otherwise it is the other way round.
        if (body->getPartCount() == 0) {
            result.singlePart = true;
            result.body = Extract(body->getContents());
            result.bodyDamage = DamageOf(body->getContents());
            return result;
        }
        result.singlePart = false;
        vmime::messageParser parser(parsed);
        // Text parts come first and attachments after them, so the order in result.parts need not
        // be that of the message.
        for (const auto &text : parser.getTextPartList()) {
            TPop3Part part;
            part.data = Extract(text->getText());
            part.damage = DamageOf(text->getText());
            result.parts.push_back(part);
        }
        for (const auto &attachment : parser.getAttachmentList()) {
            TPop3Part part;
            part.attachment = true;
            const vmime::word name = attachment->getName();
            part.name = Utf8(name.getConvertedText(vmime::charsets::UTF_8));
            // A name that came as raw encoded words is decoded too.
            if (part.name.contains(QLatin1String("=?")))
                part.name = DecodedWords(part.name.toStdString());
            part.data = Extract(attachment->getData());
            part.damage = DamageOf(attachment->getData());
            result.parts.push_back(part);
        }
        return result;
    } catch (const vmime::exception &error) {
        throw EPop3Error(QString::fromUtf8(error.what()));
    }
}

// The message stays on the server until the session ends with QUIT; Close(true) takes the mark
// back. Call it only once the message is stored.
void TPop3Mailbox::MarkDeleted(int n)
{
    try {
        if (!d->folder)
            throw EPop3Error(QStringLiteral("Er is geen verbinding met de POP3-server."));
        d->folder->deleteMessages(vmime::net::messageSet::byNumber(static_cast<size_t>(n)));
    } catch (const vmime::exception &error) {
        throw EPop3Error(QString::fromUtf8(error.what()));
    }
}

// The folder is closed before the store, as undoing the marks still needs the connection. A second
// call finds no folder and no connection and does nothing.
void TPop3Mailbox::Close(bool undoDeletes)
{
    if (!d->store)
        return;
    try {
        if (d->folder) {
            // Closed without expunge, the folder undoes the marks (RSET);
            // with expunge the marks stay for QUIT.
            d->folder->close(!undoDeletes);
            d->folder.reset();
        }
        if (d->store->isConnected())
            d->store->disconnect();
    } catch (const vmime::exception &error) {
        // Both are dropped after an error, so a later Close returns at once and does not try the
        // broken session again.
        d->folder.reset();
        d->store.reset();
        throw EPop3Error(QString::fromUtf8(error.what()));
    }
}

}  // namespace plonix::edimail
