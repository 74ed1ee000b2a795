#pragma once

// The work of "Postbus controleren", apart from its window: the POP3
// mailbox of one account listed by its headers (TOP n 0) without fetching
// anything, marks that live only in the list, and the deletion of the
// marked messages, after which the box is listed again in a new session
// (the numbers of the new session replace the old ones).
//
// Every answer of the server is awaited at most 20 s, as in the cycle, so
// a server that stops answering cannot hang the window. Failures raise
// EPop3Error with the library's text. One thread at a time (the window
// runs it on a thread of its own); Stop may be called from any thread.

#include "apps/plonixedi/pop3_mailbox.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace plonix::edimail {

struct TInspectedMessage {
    bool mdChecked = false;
    QString mdSubject;
    QString mdFrom;
    QDateTime mdDate;
    qint64 mdSize = -1;
    int mdMsgNr = 0;
    int mdPriority = 2;
};

class TMailboxInspection {
public:
    static constexpr int kReadTimeoutSeconds = 20;

    // Logs in (closing a session still open) and lists the box.
    void Connect(const QString &server, const QString &user, const QString &password);
    bool Connected() const { return m_mailbox && m_mailbox->Connected(); }
    // RSET, then QUIT: nothing is deleted. False when the server refused
    // RSET (the session is dropped all the same).
    bool Disconnect();
    // DELE for every marked row, QUIT (the server deletes), then a new
    // session and a new list.
    void DeleteMarked();

    // When a server without TLS is refused (the program's "TLSVereist").
    plonix::tls::TTlsRequirement tls = plonix::tls::TTlsRequirement::WhenPassword;

    // Hears the listing: before the headers of message n of count are read.
    std::function<void(int n, int count)> listing;
    // The listing ends before the next message (the window goes).
    void Stop() { m_stop = true; }

    std::vector<TInspectedMessage> &Messages() { return m_messages; }
    const std::vector<TInspectedMessage> &Messages() const { return m_messages; }
    int Count() const { return m_count; }
    // The sizes of the box summed, in whole kilobytes.
    qint64 SizeKb() const { return m_sizeKb; }
    QString SizeText() const;

private:
    void List();

    QString m_server;
    QString m_user;
    QString m_password;
    std::unique_ptr<TPop3Mailbox> m_mailbox;
    std::vector<TInspectedMessage> m_messages;
    int m_count = 0;
    qint64 m_sizeKb = 0;
    std::atomic<bool> m_stop{false};
};

}  // namespace plonix::edimail
