#pragma once

// The POP3 client of ZunoComm: USER/PASS login, STAT, then per message
// LIST and TOP for its headers, and for the marked messages UIDL/LIST/TOP
// again, RETR into one file each and DELE; QUIT lets the server remove the
// deleted ones. One command, one reply: nothing is pipelined.
//
// Retrieved messages are stored with the POP3 transparency undone (the end
// line removed, doubled leading full stops halved) as
// MessageDirectory + "msg_" + index + ".eml". A name already taken in the
// folder (mail left from an earlier run) is never overwritten: the message
// goes to the next free number. Each file appears whole or not at all.
//
// Message numbers hold within one login only. The session keeps the
// listing's login for the fetch (KeepConnection); a ProcessMarked that has
// to log in again finds the listed messages by their identifiers (UIDL,
// taken by RefreshInfo when the connection is not kept), never by number,
// and leaves alone what it cannot find.
//
// Before the login the client asks for TLS (STLS) and, when the server
// agrees, runs the session over it (TagSocket::StartTls). A server that
// refuses is spoken to in plain text only when TlsRequirement allows it
// ("TLSVereist=Nee"): by default the password never goes out in clear.
// RETR reads at most the size LIST announced plus a margin
// (RetrieveLimit); a server that sends more is cut off with an error.

#include "apps/zunocomm/mail/mail_base.h"
#include "apps/zunocomm/mail/mail_headers.h"

#include <QByteArray>

#include <memory>
#include <vector>

struct TmsRemoteInfoItem {
    int Size = 0;
    TmsHeaders Headers;
    QString UIDL;
    quint8 Marks = 0;
};

inline constexpr quint8 kMarkRetrieve = 1;
inline constexpr quint8 kMarkDelete = 2;

class TmsRemoteInfo {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TmsRemoteInfoItem &Item(int index) const { return *m_items.at(index); }
    void Add(std::unique_ptr<TmsRemoteInfoItem> item) { m_items.push_back(std::move(item)); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TmsRemoteInfoItem>> m_items;
};

class TmsCustomPOP : public TmsMailBase {
public:
    explicit TmsCustomPOP(QObject *parent = nullptr);

    QString UserName() const { return m_userName; }
    void SetUserName(const QString &name) { m_userName = name; }
    QString Password() const { return m_password; }
    void SetPassword(const QString &password) { m_password = password; }
    int MessageCount() const { return m_messageCount; }
    int MailboxSize() const { return m_mailboxSize; }

    int ReplyCode(const QString &line) const override;
    void Open() override;
    void Login() override;
    void Quit() override;
    virtual void StoreMessage(int index, QByteArray &contents) = 0;
    virtual void CheckAccount();

    std::function<void(int num)> OnRetrieving;
    std::function<void(int num)> OnRetrieved;
    std::function<void(int num)> OnDeleting;

protected:
    // Sends `command` and requires a reply beginning with "+".
    void Command(const QString &command);
    void ReadStat();
    // STLS, and TLS when the server agrees; EServerError (Dutch) when it
    // does not and the requirement asks for TLS.
    void StartTlsWhenOffered();

private:
    QString m_userName;
    QString m_password;
    int m_messageCount = -1;
    int m_mailboxSize = -1;
};

class TmsRemotePOP : public TmsCustomPOP {
public:
    explicit TmsRemotePOP(QObject *parent = nullptr);

    QString MessageDirectory() const { return m_messageDirectory; }
    void SetMessageDirectory(const QString &folder);
    bool KeepConnection() const { return m_keepConnection; }
    void SetKeepConnection(bool keep) { m_keepConnection = keep; }
    TmsRemoteInfo &Info() { return m_info; }

    // Lists the messages with their headers; without KeepConnection also
    // with their identifiers (UIDL), by which ProcessMarked finds them again
    // after its new login.
    void RefreshInfo();
    // The identifier (UIDL) of every listed message, over the open
    // connection; empty where the server gives none.
    void FetchIdentifiers();
    void MarkForRetrieval(int index) { m_info.Item(index).Marks |= kMarkRetrieve; }
    void MarkForDeletion(int index) { m_info.Item(index).Marks |= kMarkDelete; }
    void ProcessMarked();
    void StoreMessage(int index, QByteArray &contents) override;
    // The most RETR reads of a message LIST announced with `announced`
    // bytes: a quarter more and 64 KB, at most kMaximumMessageSize.
    static qint64 RetrieveLimit(qint64 announced);
    // The largest message taken at all: one announced larger is refused
    // before RETR and left on the server.
    static constexpr qint64 kMaximumMessageSize = qint64(256) * 1024 * 1024;

    // The path a retrieved message was stored under (empty when the owner's
    // OnUserMessageSave took it).
    QString LastStoredPath() const { return m_lastStoredPath; }

    std::function<void()> OnUpdatingInfo;
    std::function<void()> OnInfoUpdated;
    std::function<void()> OnTransferringData;
    std::function<void()> OnDataTransfered;
    std::function<void(int num)> OnNextInfoUpdated;
    std::function<void(int num, const QByteArray &contents)> OnUserMessageSave;
    // Called with the index and the file's path just before a retrieved
    // message appears under that path (the owner may note it first).
    std::function<void(int num, const QString &path)> OnMessageStoring;

private:
    void GetMessageInfo(int index, TmsRemoteInfoItem &entry, bool withHeaders, bool withIdentifier);
    void VerifyMessage(int index, TmsRemoteInfoItem &entry);
    std::vector<int> NumbersByIdentifier();
    void RetrieveMessage(int index);
    void DeleteMessage(int index);
    int ListSize(int index);

    QString m_messageDirectory;
    bool m_keepConnection = false;
    TmsRemoteInfo m_info;
    QString m_lastStoredPath;
};

// Undoes POP3's transparency on a received multi-line response: the end
// line goes, a doubled leading full stop becomes one.
QByteArray UndoDotStuffing(const QByteArray &received);
