#pragma once

// TDialUp: the dial-up component of PlonixEDI and Drevon. It dials an entry
// of our phone book (dialup.h), reports the progress as events with a
// readable state text, and hangs up.
//
// An entry the phone book does not list, or lists without a Connect command,
// is the local network: a dial runs through the states up to "connected" at
// once. An entry with a Connect command runs that command (no shell); exit 0
// brings the line up, any other exit is error 651, a command that cannot be
// started fails the dial at once (633). An entry whose Status command already
// reports the line up fails with 602 (a connection is active).
//
// Threads. Asynchronous dials run on a service thread of the component's own;
// each state is handed to the thread the component lives on, one at a time
// and in order: the service thread waits until OnAsyncEvent of the previous
// state has returned (the busy flag). Everything else, and every event, runs
// on the component's thread, which needs an event loop while it dials.
// HangUpHandle waits for the line to go, processing that thread's events so
// pending states are still delivered, but never longer than the hang-up
// time-out (10 s by default).
//
// The user name and password set for an entry are kept in memory for this
// process (never written to a file); the user name reaches the commands in
// the environment variable PLONIX_DIALUP_USERNAME, the password as the first
// line of their standard input (a script: `read -r password`), never in
// the environment.

#include "platform/dialup/dialup.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace plonix::dialup {

inline constexpr int kStatePortOpened = 1;
inline constexpr int kStateDeviceConnected = 3;

inline constexpr int kErrorInvalidHandle = 6;
inline constexpr int kErrorPortAlreadyOpen = 602;
inline constexpr int kErrorPortNotAvailable = 633;
inline constexpr int kErrorHangUpTimedOut = 1460;

class TDialUp : public QObject {
    Q_OBJECT
public:
    enum TDialMode { dmAsync = 0, dmSync = 1 };
    enum TLanguage { English = 0, Czech = 1, Portuguese = 2 };

    explicit TDialUp(QObject *owner = nullptr);
    // Does not hang up: a line that is up stays up (a dial still in progress
    // is stopped, since no one would hear of its end).
    ~TDialUp() override;
    TDialUp(const TDialUp &) = delete;
    TDialUp &operator=(const TDialUp &) = delete;

    TDialMode DialMode = dmAsync;
    // The phone-book entry to dial; at most 256 characters are used.
    QString Entry;
    TLanguage Language = English;
    // The phone book; DefaultPhoneBookPath() when empty.
    QString PhoneBook;

    std::function<void(TDialUp *sender)> OnDialing;
    std::function<void(TDialUp *sender)> OnConnect;
    std::function<void(TDialUp *sender, int errorCode, const QString &errorMessage)> OnNotConnected;
    std::function<void(TDialUp *sender, int state, int error, const QString &messageText)> OnAsyncEvent;
    std::function<void(TDialUp *sender, int errorCode, const QString &errorMessage)> OnError;

    // The state of the last asynchronous notification (8192 connected, 8193
    // disconnected); its users write it too.
    std::atomic<int> LastState{0};
    std::atomic<int> LastError{0};
    int ConnHandle = 0;

    // 0 when the dial was started (asynchronous) or the line is up (sync),
    // else the error code.
    int Dial();
    int HangUp();
    // Ends the connection of the handle and waits, bounded, until it is
    // gone. Non-zero at once for a handle that is no connection (6), or
    // 1460 when the line did not go within the hang-up time-out.
    int HangUpHandle(int handle);
    int SetEntryUserName(const QString &text);
    int SetEntryPassword(const QString &text);
    // The error's text when `error` is not 0, else the state's text in the
    // table of Language; empty for an unknown state.
    QString StateText(int state, int error) const;

    // A synchronous dial, and the Connect command of an asynchronous one,
    // are given up after this long (120 s); the hang-up waits at most
    // `hangUpMs` (10 s).
    void SetTimeouts(int dialMs, int hangUpMs)
    {
        m_dialTimeoutMs = dialMs;
        m_hangUpTimeoutMs = hangUpMs;
    }

    // The Dutch text of an error number of the dial-up service.
    static QString ErrorText(int error);
    static QString StateTextIn(TLanguage language, int state);

protected:
    // The hand-off on the component's thread; a descendant that overrides
    // it receives every notification.
    virtual void DeliverAsyncEvent();

private:
    // Called on the service thread for every state.
    void Notify(int state, int error);
    void RunDial(PhoneBookEntry entry, bool lan, QString userName, QString password);
    // The entry of the phone book, an empty LAN entry when it lists none;
    // false when the phone book cannot be read.
    bool FindEntry(PhoneBookEntry *entry) const;
    void StopServiceThread();
    QString EntryName() const { return Entry.left(256); }

    int m_dialTimeoutMs = 120000;
    int m_hangUpTimeoutMs = 10000;
    PhoneBookEntry m_dialled;
    int m_activeHandle = 0;
    std::unique_ptr<QThread> m_service;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_busy = false;
    bool m_stop = false;
};

}  // namespace plonix::dialup
