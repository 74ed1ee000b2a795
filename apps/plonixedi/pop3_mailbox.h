#pragma once

// The POP3 mailbox of an account, through VMime: USER and PASS (no APOP,
// no SASL), STAT, TOP n 0 for a header, RETR for a whole message, DELE,
// RSET (undo the deletion marks), QUIT (which makes the marks final).
// Always port 110; every answer within the time-out (20 s).
//
// The session switches to TLS (STLS) before the login whenever the server
// offers it, with the server's certificate and name checked against the
// trusted certificates (platform/tls/tls_policy.h). A server that offers
// no TLS is refused before the password goes out, unless the requirement
// says otherwise ("TLSVereist=Nee").
//
// RETR reads at most the size the server announced (LIST) plus a margin,
// and never more than the caller's maximum: a server that keeps sending
// past it is cut off with an error and the connection is dropped.
//
// Messages are decoded here into what the receive step stores: the header
// values it routes by (the subject fully RFC 2047 decoded, the sender's
// address, the Reply-To addresses, the content type, the raw
// Content-Disposition) and the parts (text parts and named attachments, or
// the single body of a message without parts).
//
// Failures raise EPop3Error with the library's text. One thread at a time.

#include "platform/tls/tls_policy.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace plonix::edimail {

class EPop3Error : public std::runtime_error {
public:
    explicit EPop3Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

struct TPop3Header {
    // Decoded (RFC 2047, any charset) into text.
    QString subject;
    // True when the subject carried encoded words.
    bool subjectEncoded = false;
    QString senderAddress;
    QStringList replyTo;
    QString contentType;
    // The Content-Disposition value as it stands in the header.
    QString contentDisposition;
    // The sender as a list shows it: the display name, when there is one,
    // before the address in angle brackets.
    QString from;
    QDateTime date;
    // 0 highest, 1 high, 2 normal, 3 low, 4 lowest (X-Priority 1 to 5).
    int priority = 2;
};

struct TPop3Part {
    bool attachment = false;
    // The attachment's file name, decoded; empty for a text part or an
    // attachment without one.
    QString name;
    QByteArray data;
    // Why the part's transfer encoding does not decode (a base64 part with
    // characters outside the alphabet, or cut off); empty when it does.
    // `data` is then not the sender's file.
    QString damage;
};

struct TPop3Message {
    TPop3Header header;
    // Empty for a message without parts: `body` holds its decoded body.
    std::vector<TPop3Part> parts;
    QByteArray body;
    // As for a part: why the single body does not decode.
    QString bodyDamage;
    bool singlePart = true;
};

class TPop3Mailbox {
public:
    TPop3Mailbox();
    ~TPop3Mailbox();
    TPop3Mailbox(const TPop3Mailbox &) = delete;
    TPop3Mailbox &operator=(const TPop3Mailbox &) = delete;

    static constexpr int kPort = 110;

    void Connect(const QString &host, const QString &user, const QString &password, int timeoutSeconds = 20,
                 plonix::tls::TTlsRequirement tls = plonix::tls::TTlsRequirement::WhenPassword);
    // Whether the session runs over TLS (after Connect).
    bool Encrypted() const;
    // The most RETR reads of a message announced with `announced` bytes:
    // the announced size, a quarter more and 64 KB (line ends and stuffing
    // dots a server counts differently), at most `maximum`.
    static qint64 RetrieveLimit(qint64 announced, qint64 maximum);
    bool Connected() const;
    int Count();
    // The size the server gives for message n (1-based).
    qint64 Size(int n);
    TPop3Header Header(int n);
    // The message byte for byte as it was sent: RETR read here, the
    // terminating "." line taken off and only it, and the stuffing dot of a
    // line that begins with "." removed, once. `progress`, when given,
    // hears the bytes of the message as they come (received so far, the
    // expected size).
    // At most RetrieveLimit(Size(n), maximum) bytes are read.
    QByteArray RetrieveRaw(int n, const std::function<void(qint64 done, qint64 total)> &progress = {},
                           qint64 maximum = kDefaultMaximum);
    // RetrieveRaw, decoded into header and parts.
    TPop3Message Retrieve(int n, const std::function<void(qint64 done, qint64 total)> &progress = {},
                          qint64 maximum = kDefaultMaximum);
    static constexpr qint64 kDefaultMaximum = qint64(256) * 1024 * 1024;
    void MarkDeleted(int n);
    // Ends the session: with `undoDeletes` the marks are undone first (RSET);
    // then QUIT. An error while undoing is raised and the connection is
    // dropped without QUIT, so the server keeps every message.
    void Close(bool undoDeletes);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace plonix::edimail
