#pragma once

// TagSocket: the TCP socket of ZunoComm's mail clients, on a non-blocking
// POSIX socket. It exchanges command and reply lines, receives multi-line
// responses into a stream and sends a stored message from one.
//
// Every wait runs a local event loop until its condition holds, the owner
// cancels or TimeOut seconds of silence pass, so the window, its timers and
// a Cancel button stay live during a session. Failures are announced
// through OnError (whose handler may change the text) and raised as
// ESocketError (system errors under their WinSock numbers and texts, so a
// refused connection reads "[10061] Connection refused"), ETimedOutError or
// ECanceledError. A refused connection fails at once, not after TimeOut.
//
// Buffers: reply lines are read one byte per receive, at most
// kMaxReplyLine bytes (a longer line is handed back as it is, with code -1,
// for the client to refuse); multi-line responses in chunks of
// kReceiveChunk bytes; stored messages are sent in blocks of kSendBlock.
//
// TLS: StartTls switches the open connection to TLS (after the client's
// STLS or STARTTLS), with the server's certificate checked against the
// trusted certificates (platform/tls/tls_policy.h) and its name or address
// against the server asked for; every later line and stream goes through
// it. TlsRequirement tells the clients when a server that offers no TLS is
// refused (by default: when a password would be sent); its default for
// every socket of the program is set once from the settings file.
//
// Window thread only. Not copyable.

#include "apps/zunocomm/mail/time_counter.h"
#include "platform/tls/tls_policy.h"

#include <QByteArray>
#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct ssl_st;
struct ssl_ctx_st;
class QEventLoop;
class QIODevice;
class QSocketNotifier;
class TagRas;

inline constexpr int kMaxReplyLine = 1024;
inline constexpr qint64 kReceiveChunk = 16384;
inline constexpr qint64 kSendBlock = 2047;
inline constexpr int kMaxHostName = 127;

class TagSocket : public QObject {
public:
    explicit TagSocket(QObject *parent = nullptr);
    ~TagSocket() override;

    QString Server() const { return m_server; }
    void SetServer(const QString &server) { m_server = server; }
    QString ServiceName() const { return m_serviceName; }
    void SetServiceName(const QString &name) { m_serviceName = name; }
    quint16 DefaultPort() const { return m_defaultPort; }
    void SetDefaultPort(quint16 port) { m_defaultPort = port; }
    int TimeOut() const { return m_counter.TimeOut(); }
    void SetTimeOut(int seconds) { m_counter.SetTimeOut(seconds); }
    // A dial-up line to open before connecting and to close after; cleared
    // when that component goes.
    TagRas *RAS() const;
    void SetRAS(TagRas *ras);
    // The socket functions are part of the system here: always loaded.
    static bool WinsockLoaded() { return true; }
    static void SetWinsockLoaded(bool) {}

    bool Connected() const { return m_socket >= 0; }
    // Whether the connection runs over TLS.
    bool Encrypted() const { return m_ssl != nullptr; }
    plonix::tls::TTlsRequirement TlsRequirement() const { return m_tlsRequirement; }
    void SetTlsRequirement(plonix::tls::TTlsRequirement requirement) { m_tlsRequirement = requirement; }
    // The requirement every new socket starts with (the program's setting).
    static void SetDefaultTlsRequirement(plonix::tls::TTlsRequirement requirement);
    static plonix::tls::TTlsRequirement DefaultTlsRequirement();
    QString LastReply() const { return m_lastReply; }
    QString LocalHostName() const { return m_localHostName; }
    // The resolved remote port and address (after Open).
    quint16 Port() const { return m_port; }
    QString RemoteAddress() const { return m_remoteAddress.toString(); }

    virtual void Reset();
    virtual int ReplyCode(const QString &line) const;
    virtual void Open();
    virtual void Close();
    virtual void Cancel();

    void ConnectSocket();
    void SendLine(const QString &text);
    // The reply code of the line read into `line` (and LastReply); -1 when
    // the line did not end in a line feed.
    int ReadLine(QString &line);
    int ReadReply();
    void ReceiveToStream(QIODevice &stream, qint64 expectedSize);
    // With `dotStuffing` every line that begins with "." gets one more in
    // front (SMTP's transparency rule).
    void SendStream(QIODevice &stream, bool dotStuffing = false);
    // ReceiveToStream that stops with EMessageTooLarge when more than `limit`
    // bytes arrive before the end line: the rest is read and thrown away and
    // the connection stays. A server that sends 256 MB more or keeps on past
    // the time-out is cut off with EServerError and the connection closed.
    void ReceiveToStream(QIODevice &stream, qint64 expectedSize, qint64 limit);
    // The TLS handshake on the open connection; EServerError with a Dutch
    // text when the certificate is not trusted or names another server.
    void StartTls(const QString &service);
    // The lines of the last ReadReply (a multi-line reply has several).
    const QStringList &ReplyLines() const { return m_replyLines; }

    std::function<void()> OnOpen;
    std::function<void()> OnClosing;
    std::function<void()> OnClosed;
    std::function<void()> OnCancel;
    std::function<void(int perc, qint64 transferred)> OnProgress;
    std::function<void(QString &message)> OnError;

protected:
    virtual void AfterConnect() {}
    [[noreturn]] void SocketError(int number);
    [[noreturn]] void TimeOutFailure();
    [[noreturn]] void CancelFailure();
    // Cancel, then time-out: the failures a finished wait may carry.
    void CheckWaitEnd();
    bool CancelRequested() const { return m_cancel; }
    TTimeCounter &Counter() { return m_counter; }

private:
    void RunLoop();
    void Wake();
    void WaitReadable();
    void WaitWritable();
    void SendBytes(const char *data, qint64 size);
    void CloseSocket();
    // recv and send, through TLS once it runs; -1 with errno EAGAIN when the
    // socket must wait.
    ssize_t Receive(char *data, size_t size);
    ssize_t Transmit(const char *data, size_t size);

    QString m_server;
    QString m_serviceName;
    quint16 m_defaultPort = 0;
    QPointer<QObject> m_ras;
    TTimeCounter m_counter;
    int m_socket = -1;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    int m_lookupId = -1;
    QHostInfo m_hostInfo;
    QHostAddress m_remoteAddress;
    QString m_localHostName;
    quint16 m_port = 0;
    bool m_cancel = false;
    bool m_hostAnswered = false;
    bool m_dataReady = false;
    bool m_readyToSend = false;
    bool m_peerClosed = false;
    bool m_errorMark = false;
    int m_errorNumber = 0;
    QString m_lastReply;
    QStringList m_replyLines;
    QEventLoop *m_loop = nullptr;
    ssl_ctx_st *m_sslContext = nullptr;
    ssl_st *m_ssl = nullptr;
    plonix::tls::TTlsRequirement m_tlsRequirement = DefaultTlsRequirement();
};
