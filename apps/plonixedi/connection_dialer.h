#pragma once

// How a cycle opens and ends the connection of an account before and after
// its mail work: DialAccount and EndConnection call a dialer.
//
// The dial-up connection itself (configured connect and hang-up commands)
// comes with the program's windows; until then TNoDialer stands in: an
// account without dial-up is connected as it is, and an account that asks
// for dial-up is refused with a reason, so its mail work is not done on a
// line that was never dialled.

#include <QString>

namespace plonix::edimail {

struct TAccount;

class TConnectionDialer {
public:
    virtual ~TConnectionDialer() = default;
    // Dials the account's entry and waits until it is up. False with a
    // Dutch reason when it could not be dialled.
    virtual bool Dial(const TAccount &account, QString *error) = 0;
    virtual void HangUp() = 0;
    // The last state: connected (8192) or not (8193).
    virtual bool Connected() const = 0;
};

class TNoDialer : public TConnectionDialer {
public:
    bool Dial(const TAccount &account, QString *error) override;
    void HangUp() override {}
    bool Connected() const override { return false; }
};

}  // namespace plonix::edimail
