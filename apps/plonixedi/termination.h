#pragma once

// The end of PlonixEDI asked from outside: SIGTERM (a service stop, a
// shutdown), SIGINT (Ctrl+C) and SIGHUP (the session ends). The program
// ends as after "Afsluiten": the running cycle is told to stop after its
// current step, the totals and the INI settings are written, the program
// log gets its last line and the settings database is closed.
//
// Install after the settings database is connected: its client library
// puts handlers of its own on these signals (which end nothing), and the
// last one installed wins. The signal handler only notes the request; the
// handler set with SetHandler runs on a thread of this object's own, so it
// must only do what is safe from any thread (set cancel flags, queue a call
// to the window thread). A request that came before a handler was set is
// handed to the handler when it is set.

#include <functional>
#include <thread>

namespace plonix::edimail {

class TTerminationRequest {
public:
    TTerminationRequest();
    ~TTerminationRequest();
    TTerminationRequest(const TTerminationRequest &) = delete;
    TTerminationRequest &operator=(const TTerminationRequest &) = delete;

    // What a request does from now on (empty: nothing). Any thread.
    static void SetHandler(std::function<void()> handler);
    // True once one of the signals came.
    static bool Requested();

private:
    std::thread m_watcher;
};

}  // namespace plonix::edimail
