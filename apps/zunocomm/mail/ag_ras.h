#pragma once

// TagRas: ZunoComm's dial-up step. Before a session talks POP3 or SMTP it
// brings up the line of the configured phone-book entry (Service), adopting
// a line that is already up instead of dialling a second one, waits for it
// (TimeOut seconds, 120 by default, and a Cancel), reports every state as a
// text through OnStatusChange, and afterwards hangs up only a line it dialled
// itself. An empty Service means no dial-up: Connect only marks the
// component connected.
//
// The line is driven by our dial-up layer (platform/dialup/dialup.h); its
// error numbers and texts reach the owner as ERASError. The boxes of the
// Service setter and of an over-full phone book go through the message
// service. Window thread only; the wait runs a local event loop.

#include "apps/zunocomm/mail/time_counter.h"
#include "platform/dialup/dialup.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

inline constexpr int kMaxRasEntries = 50;

class QEventLoop;

class TagRas : public QObject {
public:
    explicit TagRas(QObject *parent = nullptr);
    ~TagRas() override;

    // The phone book read by Entries (DefaultPhoneBookPath of the layer
    // unless set).
    void SetPhoneBookPath(const QString &path) { m_phoneBookPath = path; }

    QString Service() const { return m_service; }
    void SetService(const QString &value);
    bool ForceService() const { return m_forceService; }
    void SetForceService(bool on) { m_forceService = on; }
    bool MinimizeAtConnect() const { return m_minimizeAtConnect; }
    void SetMinimizeAtConnect(bool on) { m_minimizeAtConnect = on; }
    QString Password() const { return m_password; }
    void SetPassword(const QString &password) { m_password = password; }
    bool RemovePassword() const { return m_removePassword; }
    void SetRemovePassword(bool on) { m_removePassword = on; }
    int TimeOut() const { return m_counter.TimeOut(); }
    void SetTimeOut(int seconds) { m_counter.SetTimeOut(seconds); }
    int WinPlatFormId() const { return m_winPlatFormId; }
    void SetWinPlatFormId(int id) { m_winPlatFormId = id; }

    std::function<void(const QString &status)> OnStatusChange;
    std::function<void()> OnDisconnected;

    // Reads the phone book again; at most kMaxRasEntries names.
    const QStringList &Entries();
    bool RasAvailable();
    bool Connected() const { return m_connected; }
    bool Dialled() const { return m_dialled; }
    int Handle() const { return m_handle; }
    int LastError() const { return m_lastError; }

    virtual void Connect();
    virtual void HangUp();
    virtual void Cancel();

    static QString StatusText(int state);

private:
    bool FindConnection();
    const plonix::dialup::PhoneBookEntry *FindEntry(const QString &name) const;
    void StateChanged(int state, int error);
    [[noreturn]] void RasError(int code);
    void Wake();

    QString m_phoneBookPath;
    QList<plonix::dialup::PhoneBookEntry> m_book;
    QStringList m_entries;
    QString m_service;
    bool m_forceService = true;
    bool m_minimizeAtConnect = false;
    QString m_password;
    bool m_removePassword = true;
    int m_winPlatFormId = 0;
    TTimeCounter m_counter;
    int m_handle = -1;
    bool m_connected = false;
    bool m_dialled = false;
    bool m_cancel = false;
    int m_lastError = 0;
    int m_nextHandle = 1;
    std::unique_ptr<plonix::dialup::DialupConnection> m_connection;
    QEventLoop *m_loop = nullptr;
};
