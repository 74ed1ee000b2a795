/*
 * Gives mail clients blocking-style calls on a non-blocking TCP socket, with or without TLS, while
 * the window stays live. Open resolves the server and makes the socket, ConnectSocket connects it,
 * StartTls can then wrap it, and the read and send methods go through Receive and Transmit, which
 * hide the difference. Waits run a local event loop that socket notifiers, the counter's tick,
 * Close and Cancel end through Wake. The flags m_cancel, TimedOut and m_socket then tell why, and
 * the failure methods turn them into exceptions after calling OnError.
 */
#include "apps/zunocomm/mail/ag_socket.h"

#include "apps/zunocomm/mail/ag_ras.h"
#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/transfer_encodings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostInfo>
#include <QIODevice>
#include <QSocketNotifier>
#include <QSysInfo>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// An interrupted call (EINTR) counts as well: nothing was transferred and the call can simply be
// repeated.
bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

plonix::tls::TTlsRequirement g_defaultTlsRequirement = plonix::tls::TTlsRequirement::WhenPassword;

QString OpenSslErrors()
{
    QStringList texts;
    // ERR_get_error removes what it returns, so the loop empties the queue and leaves no old
    // errors for a later call. An empty queue gives an empty text.
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256] = {};
        ERR_error_string_n(code, buffer, sizeof buffer);
        texts << QString::fromLatin1(buffer);
    }
    return texts.join(QStringLiteral("; "));
}

}  // namespace

void TagSocket::SetDefaultTlsRequirement(plonix::tls::TTlsRequirement requirement)
{
    g_defaultTlsRequirement = requirement;
}

plonix::tls::TTlsRequirement TagSocket::DefaultTlsRequirement()
{
    return g_defaultTlsRequirement;
}

TagSocket::TagSocket(QObject *parent) : QObject(parent)
{
    m_counter.OnTick = [this] { Wake(); };
}

TagSocket::~TagSocket()
{
    m_counter.OnTick = nullptr;
    // A lookup still running is given up, as its answer would be written into this object.
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    CloseSocket();
}

TagRas *TagSocket::RAS() const
{
    return static_cast<TagRas *>(m_ras.data());
}

void TagSocket::SetRAS(TagRas *ras)
{
    m_ras = ras;
}

// One turn of waiting. It returns on any Wake, so callers repeat it until their own condition
// holds; the outer loop is put back so that a wait started inside another one leaves that one
// reachable.
void TagSocket::RunLoop()
{
    QEventLoop loop;
    QEventLoop *outer = m_loop;
    m_loop = &loop;
    loop.exec();
    m_loop = outer;
}

void TagSocket::Wake()
{
    if (m_loop)
        m_loop->quit();
}

// Clears what the last session left behind. m_cancel in particular stays set after a Cancel and
// would end the next wait at once. The socket itself is not touched.
void TagSocket::Reset()
{
    m_cancel = false;
    m_counter.ClearTimedOut();
    m_lookupId = -1;
    m_errorMark = false;
    m_errorNumber = 0;
    m_hostAnswered = false;
    m_dataReady = false;
    m_readyToSend = false;
    m_peerClosed = false;
}

// Takes the code from the first three characters: "250 OK" gives 250, while "+OK" and "25" give
// -1. isDigit also accepts digits of other scripts, hence the limit of 127.
int TagSocket::ReplyCode(const QString &line) const
{
    if (line.size() < 3)
        return -1;
    for (int i = 0; i < 3; ++i) {
        if (!line[i].isDigit() || line[i].unicode() > 127)
            return -1;
    }
    return line.left(3).toInt();
}

// Stops the counter, tells the owner and throws, so code after a call to it does not run. A reset
// connection is closed first; after other errors the socket stays open.
void TagSocket::SocketError(int number)
{
    m_counter.Stop();
    QString text = SocketErrorText(number);
    if (OnError)
        OnError(text);
    if (number == kWsaConnReset)
        Close();
    throw ESocketError(number, text);
}

void TagSocket::TimeOutFailure()
{
    m_counter.Stop();
    QString text = SocketErrorText(kErrTimedOut);
    if (OnError)
        OnError(text);
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    // A late answer would be taken for the reply to the next command, so the connection is not
    // kept after a time-out.
    Close();
    throw ETimedOutError();
}

// Does not close anything itself: m_cancel is set by Cancel, which closes the connection on its
// own.
void TagSocket::CancelFailure()
{
    m_counter.Stop();
    QString text = SocketErrorText(kErrCanceled);
    if (OnError)
        OnError(text);
    throw ECanceledError();
}

void TagSocket::CheckWaitEnd()
{
    // Cancel goes before the time-out, so a wait that met both is reported as cancelled.
    if (m_cancel)
        CancelFailure();
    if (m_counter.TimedOut())
        TimeOutFailure();
}

void TagSocket::Open()
{
    // The line has to be up before the name lookup below can use it; a failed dial leaves Open by
    // its exception.
    if (TagRas *ras = RAS())
        ras->Connect();
    if (OnOpen)
        OnOpen();
    if (m_server.isEmpty())
        SocketError(kErrServerRequired);

    // "mailhost:2525" gives the host "mailhost" here and the port 2525 further down.
    const qsizetype colon = m_server.indexOf(QLatin1Char(':'));
    const QString host = (colon >= 0 ? m_server.left(colon) : m_server).trimmed();
    m_localHostName = QSysInfo::machineHostName();
    if (m_localHostName.isEmpty())
        m_localHostName = host;

    // The host: a dotted address as it is, a name through a lookup that
    // keeps the window live.
    QHostAddress address;
    if (host.size() > kMaxHostName) {
        SocketError(kWsaHostNotFound);
    } else if (address.setAddress(host) && address.protocol() == QAbstractSocket::IPv4Protocol) {
        m_remoteAddress = address;
    } else {
        // Cleared before the lookup starts, because the answer sets it and the wait below ends on
        // it.
        m_hostAnswered = false;
        m_counter.Start();
        // Passing this as context makes Qt drop the callback if the object is gone by then.
        m_lookupId = QHostInfo::lookupHost(host, this, [this](const QHostInfo &info) {
            m_hostInfo = info;
            m_hostAnswered = true;
            Wake();
        });
        while (!m_hostAnswered && !m_cancel && !m_counter.TimedOut())
            RunLoop();
        m_counter.Stop();
        const QHostInfo answer = m_hostInfo;
        // An answer that did arrive is judged before the time-out and cancel flags, so a lookup
        // error is reported as such.
        if (m_hostAnswered) {
            m_lookupId = -1;
            if (answer.error() == QHostInfo::HostNotFound)
                SocketError(kWsaHostNotFound);
            if (answer.error() != QHostInfo::NoError)
                SocketError(11002);
        }
        if (m_counter.TimedOut())
            TimeOutFailure();
        if (m_cancel)
            CancelFailure();
        // The first IPv4 address is taken, as the socket below is AF_INET; a host with none ends
        // in kErrResolveHost.
        m_remoteAddress = QHostAddress();
        for (const QHostAddress &found : answer.addresses()) {
            if (found.protocol() == QAbstractSocket::IPv4Protocol) {
                m_remoteAddress = found;
                break;
            }
        }
        if (m_remoteAddress.isNull())
            SocketError(kErrResolveHost);
    }

    // The port: one given in Server wins, then the services list, then
    // DefaultPort.
    const int given = colon >= 0 ? m_server.mid(colon + 1).trimmed().toInt() : 0;
    // toInt gives 0 for text that is no number, so "mailhost:abc" and "mailhost:70000" both go on
    // to the services list.
    if (given > 0 && given < 65536) {
        m_port = static_cast<quint16>(given);
    } else {
        if (m_serviceName.isEmpty())
            SocketError(kErrServiceNameRequired);
        if (m_cancel)
            CancelFailure();
        const QByteArray service = m_serviceName.toLatin1();
        const servent *entry = ::getservbyname(service.constData(), "tcp");
        // getservbyname gives the port in network byte order; m_port is kept in host order and
        // converted again when connecting.
        m_port = entry ? ntohs(static_cast<uint16_t>(entry->s_port)) : m_defaultPort;
    }

    // Non-blocking, since the waits rely on calls returning EAGAIN; close-on-exec keeps the socket
    // out of programs started from here.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        SocketError(WinsockNumberForErrno(errno));
    m_socket = fd;
}

void TagSocket::ConnectSocket()
{
    if (m_cancel)
        CancelFailure();
    if (m_socket < 0)
        SocketError(kErrNotConnected);
    m_readNotifier = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Read);
    m_readNotifier->setEnabled(false);
    QObject::connect(m_readNotifier.get(), &QSocketNotifier::activated, this, [this] {
        // Works as a one-shot: the notifier would fire again for as long as unread data stays in
        // the socket, so it is off until WaitReadable enables it.
        m_readNotifier->setEnabled(false);
        m_dataReady = true;
        Wake();
    });
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    QObject::connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] {
        m_writeNotifier->setEnabled(false);
        m_readyToSend = true;
        Wake();
    });

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(m_port);
    target.sin_addr.s_addr = htonl(m_remoteAddress.toIPv4Address());
    m_counter.Start();
    if (::connect(m_socket, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect; any other real error ends
        // here without waiting.
        if (errno != EINPROGRESS && !WouldBlock(errno))
            SocketError(WinsockNumberForErrno(errno));
        WaitWritable();
        m_counter.Stop();
        CheckWaitEnd();
        // The connect's own answer: a refusal ends the wait at once.
        int error = 0;
        socklen_t length = sizeof error;
        // Becoming writable only says that the attempt is over; SO_ERROR says whether it
        // succeeded.
        if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
        if (error != 0)
            SocketError(WinsockNumberForErrno(error));
    }
    m_counter.Stop();
    AfterConnect();
}

// Comes back for data, cancel, time-out or a closed socket alike and throws nothing, so the caller
// has to find out which it was.
void TagSocket::WaitReadable()
{
    // Bytes TLS already decrypted never wake the socket again.
    if (m_ssl && SSL_pending(m_ssl) > 0) {
        m_dataReady = true;
        return;
    }
    m_dataReady = false;
    if (m_readNotifier)
        m_readNotifier->setEnabled(true);
    while (!m_dataReady && !m_cancel && !m_counter.TimedOut() && m_socket >= 0)
        RunLoop();
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
}

void TagSocket::WaitWritable()
{
    // Cleared before the notifier is enabled, so that an earlier wake-up does not pass for this
    // one.
    m_readyToSend = false;
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(true);
    while (!m_readyToSend && !m_cancel && !m_counter.TimedOut() && m_socket >= 0)
        RunLoop();
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

// Returns the reply code and puts the text without its line end in line. m_lastReply changes only
// when neither time-out nor cancel ended the reading.
int TagSocket::ReadLine(QString &line)
{
    if (m_socket < 0)
        SocketError(kErrNotConnected);
    // This first wait is for the server to begin answering; the counter is then started again for
    // the line itself.
    m_counter.Start();
    WaitReadable();
    m_counter.Stop();
    CheckWaitEnd();
    if (m_socket < 0)
        SocketError(kErrNotConnected);
    m_counter.Start();

    QByteArray buffer;
    bool lineFeed = false;
    while (!lineFeed && buffer.size() < kMaxReplyLine && !m_cancel && !m_counter.TimedOut()) {
        KeepInterfaceAlive();
        if (m_socket < 0)
            break;
        char c = 0;
        // One byte at a time, so that nothing after the line feed is taken: a message body that
        // follows must still be there for ReceiveToStream.
        const ssize_t got = Receive(&c, 1);
        if (got == 1) {
            buffer.append(c);
            lineFeed = c == '\n';
        } else if (got == 0) {
            m_peerClosed = true;
            break;
        } else if (WouldBlock(errno)) {
            WaitReadable();
        } else {
            const int error = errno;
            // After a Cancel the error comes from the closed socket, so it is left to
            // CancelFailure below.
            if (m_cancel)
                break;
            SocketError(WinsockNumberForErrno(error));
        }
    }
    m_counter.Stop();
    while (buffer.endsWith('\r') || buffer.endsWith('\n'))
        buffer.chop(1);
    // A line without its line feed (the peer closed, or it ran past the
    // buffer) is handed back with code -1, so the client refuses it with
    // the text it got.
    line = BytesToText(buffer);
    const int code = lineFeed ? ReplyCode(line) : -1;
    if (m_counter.TimedOut())
        TimeOutFailure();
    if (m_cancel)
        CancelFailure();
    m_lastReply = line;
    return code;
}

int TagSocket::ReadReply()
{
    QString line;
    m_replyLines.clear();
    const int code = ReadLine(line);
    m_replyLines << line;
    // A hyphen right after the code announces more lines: "250-SIZE" goes on and "250 HELP" ends
    // the reply. A code of -1, as for "+OK", is a single line.
    if (code > 0 && line.indexOf(QLatin1Char('-')) == 3) {
        for (;;) {
            const int next = ReadLine(line);
            m_replyLines << line;
            // The last line needs the same code and a space after it. The m_peerClosed test is
            // needed because a closed connection keeps giving empty lines with code -1.
            if (m_peerClosed || (next == code && line.indexOf(QLatin1Char(' ')) == 3))
                break;
        }
    }
    return code;
}

// Runs on the caller's counter and returns quietly on cancel or time-out, possibly with part of
// the data unsent; the caller must test both afterwards.
void TagSocket::SendBytes(const char *data, qint64 size)
{
    qint64 sent = 0;
    while (sent < size && !m_cancel && !m_counter.TimedOut()) {
        KeepInterfaceAlive();
        if (m_socket < 0)
            SocketError(kErrNotConnected);
        const ssize_t done = Transmit(data + sent, static_cast<size_t>(size - sent));
        if (done >= 0) {
            // A call may take less than offered: of 100 bytes with 60 taken, the next turn offers
            // the 40 from position 60.
            sent += done;
        } else if (WouldBlock(errno)) {
            WaitWritable();
        } else {
            const int error = errno;
            if (m_cancel)
                break;
            SocketError(WinsockNumberForErrno(error));
        }
    }
}

void TagSocket::SendLine(const QString &text)
{
    if (m_socket < 0)
        SocketError(kErrNotConnected);
    const QByteArray bytes = TextToBytes(text) + "\r\n";
    m_counter.Start();
    SendBytes(bytes.constData(), bytes.size());
    m_counter.Stop();
    if (m_counter.TimedOut())
        TimeOutFailure();
    if (m_cancel)
        CancelFailure();
}

void TagSocket::ReceiveToStream(QIODevice &stream, qint64 expectedSize)
{
    // A negative limit switches the size check off.
    ReceiveToStream(stream, expectedSize, -1);
}

// Copies an answer to the stream until the line holding a single dot. The bytes go in as received,
// end line and doubled dots included.
void TagSocket::ReceiveToStream(QIODevice &stream, qint64 expectedSize, qint64 limit)
{
    if (m_socket < 0)
        SocketError(kErrNotConnected);
    m_counter.Start();
    WaitReadable();
    m_counter.Stop();
    CheckWaitEnd();
    m_counter.Start();
    QByteArray tail;
    qint64 held = 0;
    QByteArray chunk(static_cast<int>(kReceiveChunk), '\0');
    bool done = false;
    // Past the limit the rest of the answer is read and thrown away, up to
    // its end line, so that the session can go on (and its QUIT delete what
    // was stored before); a server that does not come to the end within
    // 256 MB more and the time-out is dropped.
    bool cut = false;
    QElapsedTimer sinceCut;
    constexpr qint64 kDiscardMaximum = qint64(256) * 1024 * 1024;
    while (!done && !m_cancel && !m_counter.TimedOut()) {
        KeepInterfaceAlive();
        if (m_socket < 0)
            break;
        const ssize_t got = Receive(chunk.data(), static_cast<size_t>(kReceiveChunk));
        if (got < 0) {
            if (WouldBlock(errno)) {
                WaitReadable();
                continue;
            }
            const int error = errno;
            if (m_cancel)
                break;
            SocketError(WinsockNumberForErrno(error));
        }
        if (got == 0) {
            // The peer went before the end line: what arrived is not the
            // whole response and must not pass for it.
            m_peerClosed = true;
            // Closes the connection and throws, so the part already written to the stream is not
            // reported as complete.
            SocketError(kWsaConnReset);
        }
        // Rounded percentage of what came before this chunk: 1000 of 1500 bytes gives (100000 +
        // 750) / 1500 = 67. Without an expected size it is -1.
        if (OnProgress)
            OnProgress(expectedSize >= 1 ? static_cast<int>((held * 100 + expectedSize / 2) / expectedSize) : -1, held);
        // The chunk that crosses the limit is dropped whole: with limit 1000, 900 held and 200
        // arriving, the stream stays at 900 bytes.
        if (limit >= 0 && !cut && held + got > limit) {
            cut = true;
            sinceCut.start();
        }
        if (cut && (held + got > limit + kDiscardMaximum ||
                    sinceCut.elapsed() > qint64(TimeOut() > 0 ? TimeOut() : 60) * 1000)) {
            // The rest of the answer cannot be read: the session cannot go
            // on, and without QUIT the server keeps every message.
            m_counter.Stop();
            Close();
            throw EServerError(QStringLiteral("De server stuurt meer dan de aangekondigde %1 bytes; het ophalen is "
                                              "afgebroken en de verbinding verbroken.")
                                   .arg(expectedSize));
        }
        if (!cut)
            stream.write(chunk.constData(), got);
        // Counts discarded bytes too, since the 256 MB allowance and the end test depend on the
        // total received.
        held += got;
        // The last five bytes are carried over, so an end line split between chunks, such as
        // "\r\n." and then "\r\n", is still found.
        tail = QByteArray(tail + QByteArray(chunk.constData(), got)).right(5);
        // The second case is an empty answer, where the dot line comes first and has no line end
        // before it.
        done = (held > 4 && tail == "\r\n.\r\n") || (held == 3 && tail == ".\r\n");
        // Started again after each chunk, so the time-out is meant for a stalled server and not
        // for the length of the whole message.
        m_counter.Start();
    }
    m_counter.Stop();
    if (m_counter.TimedOut())
        TimeOutFailure();
    if (m_cancel)
        CancelFailure();
    // Thrown only after the end line was read, so the connection is still open and ready for the
    // next command.
    if (cut)
        throw EMessageTooLarge(QStringLiteral("De server stuurt meer dan de aangekondigde %1 bytes; het bericht wordt "
                                              "niet opgehaald en blijft op de server.")
                                   .arg(expectedSize));
}

// Sends the stream from its start, whatever its position. The closing dot line is not added here.
void TagSocket::SendStream(QIODevice &stream, bool dotStuffing)
{
    stream.seek(0);
    const qint64 size = stream.size();
    // Kept across blocks, so a dot that opens a block is doubled when the previous block ended in
    // a line feed. "\n.\r\n" goes out as "\n..\r\n".
    bool lineStart = true;
    m_counter.Start();
    for (;;) {
        if (m_cancel || m_counter.TimedOut())
            break;
        const QByteArray block = stream.read(kSendBlock);
        QByteArray out;
        if (dotStuffing) {
            out.reserve(block.size() + 16);
            for (const char c : block) {
                if (lineStart && c == '.')
                    out.append('.');
                out.append(c);
                lineStart = c == '\n';
            }
        } else {
            out = block;
        }
        SendBytes(out.constData(), out.size());
        if (m_cancel || m_counter.TimedOut())
            break;
        m_counter.Start();
        if (OnProgress && size > 0)
            OnProgress(static_cast<int>((stream.pos() * 100 + size / 2) / size), stream.pos());
        // A short block marks the end. If the size is an exact multiple of kSendBlock, one more
        // empty block is read, which sends nothing.
        if (block.size() < kSendBlock)
            break;
    }
    m_counter.Stop();
    if (m_counter.TimedOut())
        TimeOutFailure();
    if (m_cancel)
        CancelFailure();
    if (OnProgress)
        OnProgress(0, 0);
}

// Keeps to the contract of recv with TLS too: a count, 0 for the end, or -1 with errno set, so the
// callers need only one set of error tests.
ssize_t TagSocket::Receive(char *data, size_t size)
{
    if (!m_ssl)
        return ::recv(m_socket, data, size, 0);
    // SSL_read takes an int, so larger sizes are cut to 1 << 30; a short count is normal for the
    // callers.
    const int got = SSL_read(m_ssl, data, int(qMin<size_t>(size, 1 << 30)));
    if (got > 0)
        return got;
    switch (SSL_get_error(m_ssl, got)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        errno = EAGAIN;
        return -1;
    case SSL_ERROR_ZERO_RETURN:
        return 0;
    case SSL_ERROR_SYSCALL:
        if (errno == 0)
            return 0;
        return -1;
    default:
        ERR_clear_error();
        // TLS failures have no errno of their own, so they are passed on as a reset connection.
        errno = ECONNRESET;
        return -1;
    }
}

ssize_t TagSocket::Transmit(const char *data, size_t size)
{
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end
    // the program.
    if (!m_ssl)
        return ::send(m_socket, data, size, MSG_NOSIGNAL);
    // After a would-block OpenSSL expects the same write again. SendBytes keeps to this, because
    // its position and remaining size change only when bytes were taken.
    const int done = SSL_write(m_ssl, data, int(qMin<size_t>(size, 1 << 30)));
    if (done > 0)
        return done;
    switch (SSL_get_error(m_ssl, done)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        errno = EAGAIN;
        return -1;
    case SSL_ERROR_SYSCALL:
        // Not returned as 0 as in Receive: SendBytes would count that as progress of nothing and
        // go on trying.
        if (errno == 0)
            errno = ECONNRESET;
        return -1;
    default:
        ERR_clear_error();
        errno = ECONNRESET;
        return -1;
    }
}

void TagSocket::StartTls(const QString &service)
{
    if (m_socket < 0)
        SocketError(kErrNotConnected);
    const qsizetype colon = m_server.indexOf(QLatin1Char(':'));
    const QString host = (colon >= 0 ? m_server.left(colon) : m_server).trimmed();
    // Builds the text, closes the connection and throws, so no step after a refusal runs and the
    // session does not carry on unencrypted.
    const auto refuse = [this, &service, &host](const QString &detail) {
        const QString text = plonix::tls::CertificateRefusal(service, host, detail);
        Close();
        throw EServerError(text);
    };
    // Old entries in the error queue would mislead SSL_get_error and the refusal text.
    ERR_clear_error();
    m_sslContext = SSL_CTX_new(TLS_client_method());
    if (!m_sslContext)
        refuse(OpenSslErrors());
    SSL_CTX_set_min_proto_version(m_sslContext, TLS1_2_VERSION);
    // Makes the handshake itself fail when the certificate does not verify, so the loop below
    // needs no separate check after success.
    SSL_CTX_set_verify(m_sslContext, SSL_VERIFY_PEER, nullptr);
    const QByteArray trusted = QFile::encodeName(plonix::tls::TrustedCertificatesFile());
    if (SSL_CTX_load_verify_locations(m_sslContext, trusted.constData(), nullptr) != 1)
        refuse(QStringLiteral("de vertrouwde certificaten in %1 zijn niet te lezen").arg(QString::fromLocal8Bit(trusted)));
    m_ssl = SSL_new(m_sslContext);
    if (!m_ssl || SSL_set_fd(m_ssl, m_socket) != 1)
        refuse(OpenSslErrors());
    const QByteArray name = host.toUtf8();
    X509_VERIFY_PARAM *param = SSL_get0_param(m_ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // A name is sent to the server as SNI and compared with the names in the certificate. SNI does
    // not allow addresses, so an address is only compared.
    if (QHostAddress(host).isNull()) {
        SSL_set_tlsext_host_name(m_ssl, name.constData());
        X509_VERIFY_PARAM_set1_host(param, name.constData(), 0);
    } else {
        X509_VERIFY_PARAM_set1_ip_asc(param, name.constData());
    }
    m_counter.Start();
    for (;;) {
        const int result = SSL_connect(m_ssl);
        if (result == 1)
            break;
        const int error = SSL_get_error(m_ssl, result);
        if (error == SSL_ERROR_WANT_READ) {
            // Waits on the socket itself and not through WaitReadable, whose shortcut for
            // decrypted bytes does not apply: the handshake needs new data from the peer.
            m_dataReady = false;
            if (m_readNotifier)
                m_readNotifier->setEnabled(true);
            while (!m_dataReady && !m_cancel && !m_counter.TimedOut() && m_socket >= 0)
                RunLoop();
            if (m_readNotifier)
                m_readNotifier->setEnabled(false);
        } else if (error == SSL_ERROR_WANT_WRITE) {
            WaitWritable();
        } else {
            // The verify result names the exact reason, so it goes before the general OpenSSL
            // errors; a fixed text covers the case where both say nothing.
            const long verify = SSL_get_verify_result(m_ssl);
            const QString detail = verify != X509_V_OK
                                       ? QString::fromLatin1(X509_verify_cert_error_string(verify))
                                       : OpenSslErrors();
            m_counter.Stop();
            refuse(detail.isEmpty() ? QStringLiteral("TLS-handshake mislukt") : detail);
        }
        // A Close during the wait has freed m_ssl, so the loop must be left here before
        // SSL_connect is called again.
        if (m_cancel || m_counter.TimedOut() || m_socket < 0) {
            m_counter.Stop();
            CheckWaitEnd();
            SocketError(kErrNotConnected);
        }
    }
    m_counter.Stop();
}

// Can be called repeatedly, as each part is tested and then cleared. SSL_free does not close a
// descriptor given with SSL_set_fd, so that is done separately at the end.
void TagSocket::CloseSocket()
{
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_sslContext) {
        SSL_CTX_free(m_sslContext);
        m_sslContext = nullptr;
    }
    if (m_readNotifier) {
        // Disabled at once, while the descriptor is still open. The deletion is deferred because a
        // close may come from within the notifier's own signal.
        m_readNotifier->setEnabled(false);
        m_readNotifier.release()->deleteLater();
    }
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(false);
        m_writeNotifier.release()->deleteLater();
    }
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

void TagSocket::Close()
{
    // The two events are tied to an open socket, so a second Close does not repeat them; waking
    // the wait and cancelling the dial-up happen regardless.
    if (m_socket >= 0) {
        if (OnClosing)
            OnClosing();
        CloseSocket();
        if (OnClosed)
            OnClosed();
    }
    Wake();
    if (TagRas *ras = RAS())
        ras->Cancel();
}

void TagSocket::Cancel()
{
    // Set before anything else, so that handlers called below and the wait that Close wakes
    // already see the cancel.
    m_cancel = true;
    if (OnCancel)
        OnCancel();
    // Covers a Cancel during Open, when there is no socket yet and the lookup is what has to stop.
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    Close();
    Wake();
}
