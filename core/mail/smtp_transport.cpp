/*
 * Reads SMTP settings from an ini file and sends a mail record as a MIME message over a libcurl
 * connection of its own. SendMail first checks server, recipients and attachments, so those
 * failures need no connection; then it builds envelope, headers and parts, transfers them and maps
 * the libcurl code to a MAPI code. Addresses go two ways: SmtpEnvelopeAddress gives the bare form
 * for the server, AddressHeader and MailHeaderValue the form the reader sees. Failures in SendMail
 * leave through one lambda that stores and logs the reason.
 */
#include "core/mail/smtp_transport.h"

#include "core/security/ini_secret.h"

#include "core/general/file_functions.h"
#include "core/settings_file.h"
#include "platform/ini/ini_file.h"
#include "platform/tls/tls_policy.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

struct SmtpTransportCurlEasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct SmtpTransportCurlSlistDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
struct CurlMimeDeleter {
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};

// libcurl's global setup has to come before the first handle; call_once makes concurrent first
// calls wait for it.
void GlobalCurlInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The limit 0x7E leaves out the control character 0x7F too, so text with it is encoded like
// accented text.
bool IsAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// A header line "Name: value" for the list libcurl sends before the body.
void AppendHeader(std::unique_ptr<curl_slist, SmtpTransportCurlSlistDeleter> &list, const char *name, const QByteArray &value)
{
    const QByteArray line = QByteArray(name) + ": " + value;
    curl_slist *grown = curl_slist_append(list.get(), line.constData());
    // The returned head equals the old pointer once the list has an entry, so ownership is given
    // up before reset; otherwise reset would free the list just extended.
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

// "name <address>" for a display name that differs from the address.
QByteArray AddressHeader(const QString &name, const QString &address)
{
    // BuildMapiMessage puts the same text in name and address, so SMTP:a@b arrives twice and comes
    // out as the address alone. The name Jan with that address gives Jan <a@b>; a name that
    // already contains the address is not written beside it again.
    const QString plainName = WithoutSmtpPrefix(name);
    const QString envelope = SmtpEnvelopeAddress(address);
    if (plainName.isEmpty() || plainName == envelope || SmtpEnvelopeAddress(plainName) == envelope)
        return QByteArray("<") + MailHeaderValue(envelope) + '>';
    return MailHeaderValue(plainName) + " <" + MailHeaderValue(envelope) + '>';
}

int ResultOfCurl(CURLcode code, const QString &detail)
{
    switch (code) {
    case CURLE_OK:
        return kMapiSuccess;
    case CURLE_LOGIN_DENIED:
        return kMapiLoginFailure;
    // Attachments are read during the transfer, so a file that disappears after SendMail's check
    // shows up here.
    case CURLE_READ_ERROR:
        return kMapiAttachmentOpenFailure;
    case CURLE_OUT_OF_MEMORY:
        return kMapiInsufficientMemory;
    case CURLE_SEND_ERROR:
        // libcurl reports a refused RCPT TO as a send error with the reply.
        if (detail.contains(QLatin1String("RCPT"), Qt::CaseInsensitive))
            return kMapiUnknownRecipient;
        return kMapiFailure;
    default:
        return kMapiFailure;
    }
}

} // namespace

// Values that cannot be used fall back instead of failing: an unknown SMTPBeveiliging leaves the
// default security of TSmtpSettings, and a time-out of 0 becomes 20. An empty server is passed on
// for SendMail to refuse.
TSmtpSettings ReadSmtpSettings(const QString &iniFileName)
{
    TSmtpSettings settings;
    const plonix::ini::IniFile ini(iniFileName);
    const QString section = QString::fromLatin1(kSmtpSettingsSection);
    settings.server = ini.ReadString(section, QStringLiteral("SMTPServer"), QString()).trimmed();
    const QString security = ini.ReadString(section, QStringLiteral("SMTPBeveiliging"), QString()).trimmed();
    if (security.compare(QLatin1String("Geen"), Qt::CaseInsensitive) == 0)
        settings.security = TSmtpSecurity::None;
    else if (security.compare(QLatin1String("STARTTLS"), Qt::CaseInsensitive) == 0)
        settings.security = TSmtpSecurity::StartTls;
    else if (security.compare(QLatin1String("SSL"), Qt::CaseInsensitive) == 0)
        settings.security = TSmtpSecurity::Ssl;
    // Depends on the security read above, so that has to come first: SSL gives 465, the rest 25. A
    // port of 0 or 70000 falls back to this same value.
    const int defaultPort = settings.security == TSmtpSecurity::Ssl ? 465 : 25;
    settings.port = ini.ReadInteger(section, QStringLiteral("SMTPPort"), defaultPort);
    if (settings.port <= 0 || settings.port > 65535)
        settings.port = defaultPort;
    settings.user = ini.ReadString(section, QStringLiteral("SMTPGebruiker"), QString());
    settings.password = plonix::security::ReadIniSecret(iniFileName, section, QStringLiteral("SMTPWachtwoord"));
    // A password in the environment goes before the one from the ini file.
    const QByteArray fromEnvironment = qgetenv(kSmtpPasswordVariable);
    if (!fromEnvironment.isNull() && qEnvironmentVariableIsSet(kSmtpPasswordVariable))
        settings.password = QString::fromUtf8(fromEnvironment);
    settings.timeoutSeconds = ini.ReadInteger(section, QStringLiteral("SMTPTimeOut"), 20);
    if (settings.timeoutSeconds <= 0)
        settings.timeoutSeconds = 20;
    return settings;
}

// Takes the part between the last < and the last >, so Jan <SMTP:a@b> first gives SMTP:a@b; that
// is why the prefix is stripped a second time at the end. Text without brackets is used whole.
QString SmtpEnvelopeAddress(const QString &address)
{
    QString text = WithoutSmtpPrefix(address);
    const qsizetype open = text.lastIndexOf(QLatin1Char('<'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('>'));
    if (open >= 0 && close > open)
        text = text.mid(open + 1, close - open - 1);
    // A line break would end the SMTP command early.
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return WithoutSmtpPrefix(text);
}

// Makes text fit for one header line: line breaks become blanks, ASCII goes through as it is,
// other text turns into base64 encoded words. Empty input gives an empty result.
QByteArray MailHeaderValue(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (IsAscii(line))
        return line.toLatin1();
    // One encoded word per at most 45 bytes, so that no word passes the
    // 75 characters a header word may have.
    const QByteArray utf8 = line.toUtf8();
    QByteArray result;
    qsizetype start = 0;
    while (start < utf8.size()) {
        // 45 bytes become 60 base64 characters, with the 12 of the wrapping 72. If the two bytes
        // of an é sit at 44 and 45, end goes back from 45 to 44 and the é opens the next word.
        qsizetype end = qMin(start + 45, utf8.size());
        // Never split a UTF-8 sequence between two words.
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        // Readers drop the blank between two encoded words, so the text joins up again.
        if (!result.isEmpty())
            result += ' ';
        result += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return result;
}

// Without a provider the settings are read from the settings file at every send, so a change there
// takes effect with the next mail.
TSmtpMailTransport::TSmtpMailTransport(SettingsProvider provider) : m_provider(std::move(provider)) {}

int TSmtpMailTransport::SendMail(const TMapiMessage &message, std::uint32_t /*flags*/)
{
    // A retry with the session flags simply connects anew: every send here
    // has its own connection.
    m_lastError.clear();
    const TSmtpSettings settings = m_provider ? m_provider() : ReadSmtpSettings(SettingsFilePath());
    // Stores the reason, logs it and hands the code through, so a failing step can return in one
    // statement. Exceptions from logging are swallowed, since the caller counts on a code.
    auto fail = [this](int code, const QString &why) {
        m_lastError = why;
        try {
            WriteLogLine(QStringLiteral("Mail niet verstuurd: ") + why);
        } catch (const std::exception &) {
        }
        return code;
    };
    if (settings.server.isEmpty())
        return fail(kMapiFailure, QStringLiteral("geen SMTP-server ingesteld (sectie \"%1\", sleutel \"SMTPServer\")")
                                      .arg(QString::fromLatin1(kSmtpSettingsSection)));

    // To and Cc share one envelope list; only the headers tell them apart.
    std::vector<QString> envelopeRecipients;
    for (const TMapiRecipient &recipient : message.recipients) {
        const QString address = SmtpEnvelopeAddress(recipient.address);
        if (!address.isEmpty())
            envelopeRecipients.push_back(address);
    }
    if (envelopeRecipients.empty())
        return fail(kMapiInvalidRecipients, QStringLiteral("geen ontvanger opgegeven"));
    // One missing or unreadable attachment stops the whole mail before anything is sent.
    for (const TMapiAttachment &attachment : message.attachments) {
        const QFileInfo info(attachment.path);
        if (!info.exists())
            return fail(kMapiAttachmentNotFound, QStringLiteral("bijlage %1 niet gevonden").arg(attachment.path));
        if (!info.isFile() || !info.isReadable())
            return fail(kMapiAttachmentOpenFailure, QStringLiteral("bijlage %1 niet te lezen").arg(attachment.path));
    }

    GlobalCurlInit();
    std::unique_ptr<CURL, SmtpTransportCurlEasyDeleter> curl(curl_easy_init());
    if (!curl)
        return fail(kMapiInsufficientMemory, QStringLiteral("geen verbinding aan te maken"));
    CURL *handle = curl.get();

    const QString scheme = settings.security == TSmtpSecurity::Ssl ? QStringLiteral("smtps") : QStringLiteral("smtp");
    QString host = settings.server;
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(scheme, host).arg(settings.port).toUtf8();
    const QByteArray from = SmtpEnvelopeAddress(message.originator.address).toUtf8();
    const QByteArray angledFrom = "<" + from + ">";
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, angledFrom.constData());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.timeoutSeconds));
    // Low-speed limit instead of a total time: a large attachment on a slow
    // line may take long, a server that stops answering may not.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.timeoutSeconds));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // STARTTLS whenever the server offers it; required when asked for, and
    // by default when a login would be sent.
    const bool passwordSent = !settings.user.isEmpty();
    // StartTls requires TLS with or without a login, Auto only with one, None not at all. With Ssl
    // the smtps scheme encrypts from the first byte, so CURLOPT_USE_SSL is left alone.
    const bool tlsRequired = settings.security == TSmtpSecurity::StartTls ||
                             (settings.security == TSmtpSecurity::Auto && passwordSent);
    if (settings.security != TSmtpSecurity::Ssl)
        curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    const QByteArray trusted = QFile::encodeName(plonix::tls::TrustedCertificatesFile());
    curl_easy_setopt(handle, CURLOPT_CAINFO, trusted.constData());
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    if (!settings.user.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);

    std::vector<QByteArray> recipientTexts;
    std::unique_ptr<curl_slist, SmtpTransportCurlSlistDeleter> recipients;
    for (const QString &address : envelopeRecipients) {
        recipientTexts.push_back("<" + address.toUtf8() + ">");
        curl_slist *grown = curl_slist_append(recipients.get(), recipientTexts.back().constData());
        if (!grown)
            return fail(kMapiInsufficientMemory, QStringLiteral("geen geheugen voor de ontvangers"));
        (void)recipients.release();
        recipients.reset(grown);
    }
    // libcurl does not copy the recipient list, the header list or the MIME tree, so all three
    // must live until the transfer is over.
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());

    std::unique_ptr<curl_slist, SmtpTransportCurlSlistDeleter> headers;
    AppendHeader(headers, "Date", QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    AppendHeader(headers, "From", AddressHeader(message.originator.name, message.originator.address));
    QByteArray toLine;
    QByteArray ccLine;
    // Whatever is not Cc goes on the To line. Empty addresses are skipped by the same test as for
    // the envelope, so headers and envelope name the same recipients.
    for (const TMapiRecipient &recipient : message.recipients) {
        QByteArray &line = recipient.recipientClass == TMapiRecipientClass::Cc ? ccLine : toLine;
        if (SmtpEnvelopeAddress(recipient.address).isEmpty())
            continue;
        if (!line.isEmpty())
            line += ", ";
        line += AddressHeader(recipient.name, recipient.address);
    }
    if (!toLine.isEmpty())
        AppendHeader(headers, "To", toLine);
    if (!ccLine.isEmpty())
        AppendHeader(headers, "Cc", ccLine);
    AppendHeader(headers, "Subject", MailHeaderValue(message.subject));
    // The sender a@b gives b; without an @ the Message-ID ends in localhost.
    const QByteArray domain = from.contains('@') ? from.mid(from.indexOf('@') + 1) : QByteArray("localhost");
    AppendHeader(headers, "Message-ID",
                 "<" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + domain + ">");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, CurlMimeDeleter> mime(curl_mime_init(handle));
    const QByteArray noteText = message.noteText.toUtf8();
    curl_mimepart *text = curl_mime_addpart(mime.get());
    curl_mime_data(text, noteText.constData(), static_cast<size_t>(noteText.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    // Keeps the part in short ASCII lines, whatever the note text holds.
    curl_mime_encoder(text, "quoted-printable");

    QMimeDatabase types;
    std::vector<QByteArray> keep;
    for (const TMapiAttachment &attachment : message.attachments) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        keep.push_back(QFile::encodeName(attachment.path));
        // This also sets the shown name to the file's own, so curl_mime_filename has to come after
        // it to take effect. The content is read while sending, not here.
        if (curl_mime_filedata(part, keep.back().constData()) != CURLE_OK)
            return fail(kMapiAttachmentOpenFailure, QStringLiteral("bijlage %1 niet te lezen").arg(attachment.path));
        const QString shownName =
            attachment.fileName.isEmpty() ? QFileInfo(attachment.path).fileName() : attachment.fileName;
        // The name stands between double quotes in the part's header, so double quotes inside it
        // become single ones.
        keep.push_back(MailHeaderValue(shownName).replace('"', '\''));
        curl_mime_filename(part, keep.back().constData());
        // Decided by the extension alone, without opening the file; an unknown one gives
        // application/octet-stream.
        keep.push_back(types.mimeTypeForFile(attachment.path, QMimeDatabase::MatchExtension).name().toLatin1());
        curl_mime_type(part, keep.back().constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());

    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK)
        return kMapiSuccess;
    QString detail = QString::fromUtf8(errorBuffer);
    if (detail.isEmpty())
        detail = QString::fromUtf8(curl_easy_strerror(code));
    // Means that TLS was required and could not be had. It is handled ahead of the general mapping
    // because its text names the setting that would allow plain text.
    if (code == CURLE_USE_SSL_FAILED)
        return fail(kMapiFailure,
                    plonix::tls::NoTlsRefusal(QStringLiteral("SMTP-server"), settings.server, passwordSent,
                                              QStringLiteral("SMTPBeveiliging=Geen in sectie [%1] van het "
                                                             "instellingenbestand")
                                                  .arg(QString::fromLatin1(kSmtpSettingsSection))));
    if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CONNECT_ERROR)
        return fail(kMapiFailure, plonix::tls::CertificateRefusal(QStringLiteral("SMTP-server"), settings.server, detail));
    return fail(ResultOfCurl(code, detail),
                QStringLiteral("%1 (server %2, poort %3)").arg(detail, settings.server).arg(settings.port));
}
