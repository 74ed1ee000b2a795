/*
 * Sends one finished message through libcurl and turns a failure into an outcome, an error class
 * and a text. SendPreparedMail checks server and recipients, sets the options and blocks in
 * curl_easy_perform, during which libcurl calls ReadMessage for the bytes and Debug for the
 * dialogue. Both callbacks reach the caller's functions through state structs on
 * SendPreparedMail's stack, so those must stay alive while the handle can still call back.
 */
#include "core/mail/prepared_mail.h"

#include "core/mail/smtp_transport.h"

#include <QFile>

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct CurlEasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// Read cursor over the message: position runs from 0 to the size of bytes. Neither pointer is
// owned; both lead into the caller's TPreparedMail.
struct UploadState {
    const QByteArray *bytes = nullptr;
    qsizetype position = 0;
    const TPreparedMail *mail = nullptr;
};

// libcurl calls this repeatedly until the message is used up. With 100000 bytes and room for 65536
// the first call copies 65536, the second 34464, and a further one returns 0, which libcurl takes
// as the end of the data.
size_t ReadMessage(char *buffer, size_t size, size_t count, void *user)
{
    auto *state = static_cast<UploadState *>(user);
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype left = state->bytes->size() - state->position;
    const qsizetype n = qMin(room, left);
    if (n > 0)
        std::memcpy(buffer, state->bytes->constData() + state->position, static_cast<size_t>(n));
    state->position += n;
    if (n > 0 && state->mail && state->mail->progress)
        state->mail->progress(state->position, state->bytes->size());
    return static_cast<size_t>(n);
}

struct TraceState {
    const TPreparedMail *mail = nullptr;
    // Between "AUTH" and the server's final answer every line sent is a
    // credential.
    bool inLogin = false;
    bool connected = false;
};

// Cuts a block into lines and masks credentials by following the login as a dialogue: AUTH LOGIN
// sets inLogin, lines sent after it become ****, a 334 reply (the server asks for more) keeps the
// state and another reply, such as 235, ends it. Needs mail->trace to be set.
void TraceLines(TraceState &state, TMailTraceDirection direction, const QByteArray &block)
{
    for (QByteArray line : block.split('\n')) {
        line.replace("\r", "");
        if (line.isEmpty())
            continue;
        QString text = QString::fromUtf8(line);
        if (direction == TMailTraceDirection::Sent) {
            if (line.toUpper().startsWith("AUTH ")) {
                state.inLogin = true;
                // The search starts at 5, just past "AUTH ", for a blank after the mechanism: AUTH
                // PLAIN abc has one at 10 and becomes AUTH PLAIN ****, while AUTH LOGIN gives -1
                // and stays whole.
                const qsizetype blank = text.indexOf(QLatin1Char(' '), 5);
                text = (blank > 0 ? text.left(blank) : text) + (blank > 0 ? QStringLiteral(" ****") : QString());
            } else if (state.inLogin) {
                text = QStringLiteral("****");
            }
        } else if (state.inLogin && !line.startsWith("334")) {
            state.inLogin = false;
        }
        state.mail->trace(direction, text);
    }
}

// Installed only when a trace is given. The data has no closing zero, so size sets the length, and
// libcurl requires 0 in return. Its own remarks and raw TLS bytes fall into default and are
// dropped.
int Debug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *state = static_cast<TraceState *>(user);
    const QByteArray block(data, static_cast<qsizetype>(size));
    switch (type) {
    case CURLINFO_HEADER_OUT:
        TraceLines(*state, TMailTraceDirection::Sent, block);
        break;
    case CURLINFO_HEADER_IN:
        // The greeting is the first line from the server, so Connect is traced just ahead of it,
        // once per send.
        if (!state->connected) {
            state->connected = true;
            state->mail->trace(TMailTraceDirection::Connect, QString());
        }
        TraceLines(*state, TMailTraceDirection::Received, block);
        break;
    case CURLINFO_DATA_OUT:
        TraceLines(*state, TMailTraceDirection::Sent, block);
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

TPreparedMailResult SendPreparedMail(const TPreparedMail &mail)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    TPreparedMailResult result;
    QStringList recipients;
    for (const QString &recipient : mail.recipients) {
        const QString address = SmtpEnvelopeAddress(recipient);
        if (!address.isEmpty())
            recipients << address;
    }
    // Settled before any network work. A missing server wins over missing recipients; entries
    // whose address came out empty no longer count here.
    if (mail.server.trimmed().isEmpty() || recipients.isEmpty()) {
        result.outcome = mail.server.trimmed().isEmpty() ? TPreparedMailResult::Outcome::ConnectFailed
                                                         : TPreparedMailResult::Outcome::SendFailed;
        result.errorClass = QStringLiteral("EMailError");
        result.errorText = mail.server.trimmed().isEmpty() ? QStringLiteral("No SMTP server given")
                                                           : QStringLiteral("No recipients given");
        return result;
    }
    std::unique_ptr<CURL, CurlEasyDeleter> curl(curl_easy_init());
    if (!curl) {
        result.errorClass = QStringLiteral("EOutOfMemory");
        result.errorText = QStringLiteral("Out of memory");
        return result;
    }
    CURL *handle = curl.get();
    QString host = mail.server.trimmed();
    // A bare IPv6 address needs brackets to keep its colons apart from the port: ::1 becomes
    // [::1].
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const QByteArray url = QStringLiteral("smtp://%1:%2").arg(host).arg(mail.port > 0 ? mail.port : 25).toUtf8();
    const QByteArray from = "<" + SmtpEnvelopeAddress(mail.from).toUtf8() + ">";
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.constData());
    const long timeout = mail.timeoutSeconds > 0 ? mail.timeoutSeconds : 20;
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, timeout);
    // Together these end a send that moves less than 1 byte a second for timeout seconds; a long
    // transfer that keeps moving has no total limit.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    const QByteArray user = mail.user.toUtf8();
    const QByteArray password = mail.password.toUtf8();
    if (!mail.user.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(handle, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    // STARTTLS whenever the server offers it; without it the send waits for
    // the requirement.
    const bool passwordSent = !mail.user.isEmpty();
    const bool tlsRequired = plonix::tls::TlsRequired(mail.tls, passwordSent);
    // CURLUSESSL_ALL fails with CURLE_USE_SSL_FAILED when STARTTLS is not to be had;
    // CURLUSESSL_TRY goes on in plain text.
    curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    const QByteArray trusted = QFile::encodeName(plonix::tls::TrustedCertificatesFile());
    curl_easy_setopt(handle, CURLOPT_CAINFO, trusted.constData());
    std::vector<QByteArray> texts;
    std::unique_ptr<curl_slist, CurlSlistDeleter> list;
    for (const QString &address : recipients) {
        texts.push_back("<" + address.toUtf8() + ">");
        curl_slist *grown = curl_slist_append(list.get(), texts.back().constData());
        // curl_slist_append returns the head, which is the same pointer once the list has an
        // entry. It is released before reset, because reset would otherwise free the very list it
        // is given.
        if (grown) {
            (void)list.release();
            list.reset(grown);
        }
    }
    // libcurl keeps the pointer and does not copy the list, so the list has to outlive the
    // transfer.
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, list.get());
    UploadState upload{&mail.message, 0, &mail};
    // With recipients set but no upload, libcurl would ask the server to verify an address instead
    // of sending a mail.
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &ReadMessage);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mail.message.size()));
    TraceState trace{&mail, false, false};
    if (mail.trace) {
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &Debug);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &trace);
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode code = curl_easy_perform(handle);
    if (mail.trace && trace.connected)
        mail.trace(TMailTraceDirection::Disconnect, QString());
    if (code == CURLE_OK) {
        result.outcome = TPreparedMailResult::Outcome::Sent;
        return result;
    }
    result.errorText = QString::fromUtf8(errorBuffer);
    if (result.errorText.isEmpty())
        result.errorText = QString::fromUtf8(curl_easy_strerror(code));
    // The password never stands in a library text, but the user name might.
    if (!mail.password.isEmpty())
        result.errorText.replace(mail.password, QStringLiteral("****"));
    long connectCode = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &connectCode);
    curl_off_t connectTime = 0;
    curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connectTime);
    // Three signs of a connection, since trace.connected can only be set while tracing. They
    // decide the time-out case: no reply and a connect time of 0 make it ConnectFailed, a time-out
    // after the greeting SendFailed.
    const bool wasConnected = trace.connected || connectCode != 0 || connectTime > 0;
    switch (code) {
    case CURLE_USE_SSL_FAILED:
        result.outcome = TPreparedMailResult::Outcome::ConnectFailed;
        result.errorClass = QStringLiteral("ETlsError");
        result.errorText = plonix::tls::NoTlsRefusal(QStringLiteral("SMTP-server"), mail.server.trimmed(), passwordSent,
                                                     mail.tlsAllowedBy);
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
        result.outcome = TPreparedMailResult::Outcome::ConnectFailed;
        result.errorClass = QStringLiteral("ETlsError");
        result.errorText =
            plonix::tls::CertificateRefusal(QStringLiteral("SMTP-server"), mail.server.trimmed(), result.errorText);
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_PROXY:
        result.outcome = TPreparedMailResult::Outcome::ConnectFailed;
        result.errorClass = QStringLiteral("ESocketError");
        break;
    case CURLE_OPERATION_TIMEDOUT:
        result.outcome = wasConnected ? TPreparedMailResult::Outcome::SendFailed
                                                             : TPreparedMailResult::Outcome::ConnectFailed;
        result.errorClass = QStringLiteral("ETimedOutError");
        break;
    case CURLE_LOGIN_DENIED:
        result.outcome = TPreparedMailResult::Outcome::LoginFailed;
        result.errorClass = QStringLiteral("EAuthenticationError");
        break;
    default:
        result.outcome = TPreparedMailResult::Outcome::SendFailed;
        result.errorClass = QStringLiteral("EServerError");
        break;
    }
    return result;
}
