#pragma once

// How a cycle opens and ends the connection of an account that uses dial-up
// (INST_RAS_USE): DialAccount hands the account's work to a dialer, which
// runs it once, when the line is up, and EndConnection hangs up.
//
// TDialUpDialer (dial_up_dialer.h) dials through the dial-up component;
// TNoDialer refuses every dial with a reason, so no mail work is done on a
// line that was never dialled.

#include <QString>

#include <functional>

namespace plonix::edimail {

struct TAccount;

// Where a dial reports to.
struct TDialEvents {
    // A line of the results pane.
    std::function<void(const QString &)> line;
    // The text under "Status verbinding :".
    std::function<void(const QString &)> state;
};

class TConnectionDialer {
public:
    virtual ~TConnectionDialer() = default;
    // Dials the account's entry and runs `work` once, when the line is up,
    // on the calling thread. Returns after the work, or when the dial failed
    // or was given up (reported through `events`). False, with a Dutch
    // reason, when the dial could not be started at all.
    virtual bool DialAndWork(const TAccount &account, const std::function<void()> &work, const TDialEvents &events,
                             QString *error) = 0;
    virtual void HangUp() = 0;
    // The last state: connected (8192) or not (8193).
    virtual bool Connected() const = 0;
};

class TNoDialer : public TConnectionDialer {
public:
    bool DialAndWork(const TAccount &account, const std::function<void()> &work, const TDialEvents &events,
                     QString *error) override;
    void HangUp() override {}
    bool Connected() const override { return false; }
};

}  // namespace plonix::edimail
