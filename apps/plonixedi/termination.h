#pragma once

// The end of PlonixEDI asked from outside: SIGTERM (a service stop, a
// shutdown), SIGINT (Ctrl+C) and SIGHUP (the session ends). The program
// ends as after "Afsluiten": the running cycle is told to stop after its
// current step, the totals and the INI settings are written, the program
// log gets its last line and the settings database is closed.
//
// Install after the settings database is connected: its client library
// puts handlers of its own on these signals, and the last one installed
// wins. The handler only notes the request; `onRequest` runs on a thread of
// this object's own, so it must only do what is safe from any thread (set
// cancel flags, queue a call to the window thread).

#include <atomic>
#include <functional>
#include <thread>

namespace plonix::edimail {

class TTerminationRequest {
public:
    explicit TTerminationRequest(std::function<void()> onRequest);
    ~TTerminationRequest();
    TTerminationRequest(const TTerminationRequest &) = delete;
    TTerminationRequest &operator=(const TTerminationRequest &) = delete;

    // True once one of the signals came.
    static bool Requested();

private:
    std::function<void()> m_onRequest;
    std::thread m_watcher;
};

}  // namespace plonix::edimail
