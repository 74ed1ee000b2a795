#pragma once

// TDialUpDialer: the cycle's dialer over the dial-up component (TDialUp).
//
// DialAndWork dials the account's INST_RAS_NAME asynchronously with its
// INST_RAS_USERNAME and INST_RAS_PASSWORD (trimmed) and waits in an event
// loop of the calling thread (the cycle's) for the component's events:
//   dialling            "Bezig met verbinden..."
//   every state         its text goes under "Status verbinding :"
//   connected (8192)    "Verbonden...", then the account's work, once
//   an error state      "<error>: <text>" and "Inbelpoging afgebroken op
//                       <dd/mm/yy> om <hh:nn:ss>.", the line is hung up
//   a failed start      602 asks "Er is al een verbinding actief." /
//                       "Doorgaan met deze verbinding?" (yes: the work
//                       runs over that line); 630, 676, 679/680 their own
//                       texts, others the component's; then "Inbelpoging
//                       afgebroken op ...".
// The wait for the line is bounded (120 s): after it the dial is given up
// with "Inbelpoging afgebroken op ...". Once the work runs it takes the time
// it needs (its own network time-outs bound it).

#include "apps/plonixedi/connection_dialer.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace plonix::dialup {
class TDialUp;
}

namespace plonix::edimail {

class TDialUpDialer : public TConnectionDialer {
public:
    TDialUpDialer();
    ~TDialUpDialer() override;

    bool DialAndWork(const TAccount &account, const std::function<void()> &work, const TDialEvents &events,
                     QString *error) override;
    void HangUp() override;
    bool Connected() const override;

    // The phone book (the layer's default when empty).
    void SetPhoneBook(const QString &path) { m_phoneBook = path; }
    // The longest wait for the line, and for it to go.
    void SetTimeouts(int dialMs, int hangUpMs)
    {
        m_dialTimeoutMs = dialMs;
        m_hangUpTimeoutMs = hangUpMs;
    }
    // Asks the 602 question (two lines); no when none is set, as in a run
    // without a user.
    void SetQuestion(std::function<bool(const QString &)> ask) { m_ask = std::move(ask); }
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    QString AbortLine() const;

    QString m_phoneBook;
    int m_dialTimeoutMs = 120000;
    int m_hangUpTimeoutMs = 10000;
    std::function<bool(const QString &)> m_ask;
    std::function<QDateTime()> m_clock;
    std::unique_ptr<plonix::dialup::TDialUp> m_dialUp;
};

}  // namespace plonix::edimail
