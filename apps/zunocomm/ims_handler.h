#pragma once

// TIMSHandler, the one communication-session object of ZunoComm: it owns
// the mail message and the SMTP and POP3 clients, takes their settings from
// INSTEL, and runs a session (send, receive or both) under the session
// semaphore "CSEMAPHORE", turning every failure into the user's text.
//
// Every dialog goes through the message service; a failure is always a log
// line and a dialog only for a session the user started. Passwords go to
// the mail and dial-up components only, never into a text.
//
// Dial-up: the company's entry (INSTEL field 28) is looked up in the phone
// book of our dial-up layer (platform/dialup); a session brings its line up
// before any mail is moved and hangs it up at the end, also after a
// failure. An entry the phone book does not hold is reported when the
// components are set up, and the sessions then run over the network as it
// is. Window thread only; the dial waits in a local event loop.

#include "apps/zunocomm/receive_mail.h"
#include "apps/zunocomm/send_outbox.h"

#include "apps/zunocomm/mail/ag_ras.h"
#include "apps/zunocomm/mail/mail_message.h"
#include "apps/zunocomm/mail/remote_pop.h"
#include "apps/zunocomm/mail/smtp_client.h"

#include <QString>

#include <functional>

namespace zunocomm {

class TSemaphore;

enum class TSessionKind { Receive = 1, Send = 2, SendAndReceive = 3 };

class TIMSHandler {
public:
    TIMSHandler(TSemaphore &semaphore, QString company);
    TIMSHandler(const TIMSHandler &) = delete;
    TIMSHandler &operator=(const TIMSHandler &) = delete;

    // The company's settings into the components; refused with its dialog
    // while a session runs. Skipped (true) while a dialled line is up.
    bool InitMailComponents();
    // Fills RASSERV anew from the phone book: one record per entry, its
    // 1-based place and its name; every other record blanked. False when
    // the table cannot be opened or written.
    bool RefreshDialUpEntries();
    // Brings the entry's line up when one is set and it is not up; raises
    // ERASError (or the time-out or cancel) when dialling fails, and a plain
    // error when the line is still not up afterwards.
    void Dial();
    // Hangs up the entry's line when one is set and it is up.
    void HangUp();
    // One session; false when it could not start or failed.
    bool RunSession(TSessionKind kind, bool interactive, bool automatic);
    void StopAll();
    // The failure text into the log, and a warning dialog when wanted.
    void ReportFailure(const QString &text, bool showDialog);

    void SetLog(TLogLine log) { m_log = std::move(log); }
    // The company whose settings the components take from now on (the
    // company choice); InitMailComponents applies them.
    void SetCompany(QString company) { m_company = std::move(company); }
    // The progress window's step text and the main window's status panel 0
    // (the dial-up states); nothing is shown while none is set.
    void SetInfoText(std::function<void(const QString &)> show) { m_info = std::move(show); }
    void SetStatusText(std::function<void(const QString &)> show) { m_status = std::move(show); }
    // The main window's progress bar: the percentage of the transfer, 0
    // after each message.
    void SetProgressBar(std::function<void(int percentage)> show) { m_bar = std::move(show); }
    // The progress window of an interactive session: shown (true) when the
    // session starts, hidden (false) by StopAll; and its animations.
    void SetProgressWindow(std::function<void(bool visible)> show) { m_window = std::move(show); }
    void SetAnimation(std::function<void(TComAnimation, bool running)> animate) { m_animate = std::move(animate); }
    void SetSoundPlayer(TSoundPlayer sound) { m_sound = std::move(sound); }
    // The web-shop exchange that a session runs at its end when the company
    // asks for it (INSTEL field 55); it is told whether the user started
    // the session. Nothing runs while none is set.
    void SetIbsRefresh(std::function<void(bool interactive)> refresh) { m_ibsRefresh = std::move(refresh); }
    // The time-out of the mail components in seconds (60; tests less).
    void SetTimeOut(int seconds);
    // The image-message program's time-out ("TimeOutBeeldBericht").
    void SetImageProgramTimeOut(int milliseconds) { m_imageTimeOut = milliseconds; }
    // Runs the image-message program when "*.xml" files wait in the send
    // folder; the program gets no arguments.
    void RunImageProgram();

    TmsSMTP &Smtp() { return m_smtp; }
    TmsRemotePOP &Pop() { return m_pop; }
    TmsMessage &Message() { return m_message; }
    TagRas &Ras() { return m_ras; }

private:
    TSendSettings SendSettings() const;
    TReceiveSettings ReceiveSettings() const;
    void Info(const QString &text) const;
    void Status(const QString &text) const;
    void Bar(int percentage) const;
    TSessionProgress Progress() const { return {m_info, m_animate}; }

    TSemaphore &m_semaphore;
    QString m_company;
    TmsMessage m_message;
    TmsSMTP m_smtp;
    TmsRemotePOP m_pop;
    TagRas m_ras;
    QString m_invalidDir;
    TLogLine m_log;
    std::function<void(const QString &)> m_info;
    std::function<void(const QString &)> m_status;
    std::function<void(int)> m_bar;
    QString m_popProblem, m_smtpProblem;
    std::function<void(bool)> m_window;
    std::function<void(TComAnimation, bool)> m_animate;
    TSoundPlayer m_sound;
    std::function<void(bool)> m_ibsRefresh;
    int m_imageTimeOut = 120000;
};

}  // namespace zunocomm
