#pragma once

// TIMSHandler, the one communication-session object of ZunoComm: it owns
// the mail message and the SMTP and POP3 clients, takes their settings from
// INSTEL, and runs a session (send, receive or both) under the session
// semaphore "CSEMAPHORE", turning every failure into the user's text.
//
// Every dialog goes through the message service; a failure is always a log
// line and a dialog only for a session the user started. Passwords go to
// the mail components only, never into a text. Dial-up is not run here yet:
// a dial-up entry in the settings is reported and the session goes on over
// the existing network. Window thread only.

#include "apps/zunocomm/receive_mail.h"
#include "apps/zunocomm/send_outbox.h"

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
    // while a session runs.
    bool InitMailComponents();
    // One session; false when it could not start or failed.
    bool RunSession(TSessionKind kind, bool interactive, bool automatic);
    void StopAll();
    // The failure text into the log, and a warning dialog when wanted.
    void ReportFailure(const QString &text, bool showDialog);

    void SetLog(TLogLine log) { m_log = std::move(log); }
    void SetSoundPlayer(TSoundPlayer sound) { m_sound = std::move(sound); }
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

private:
    TSendSettings SendSettings() const;
    TReceiveSettings ReceiveSettings() const;

    TSemaphore &m_semaphore;
    QString m_company;
    TmsMessage m_message;
    TmsSMTP m_smtp;
    TmsRemotePOP m_pop;
    QString m_invalidDir;
    TLogLine m_log;
    TSoundPlayer m_sound;
    int m_imageTimeOut = 120000;
};

}  // namespace zunocomm
