#pragma once

// The session semaphore "CSEMAPHORE": at most one communication session at
// a time, in this program and in any other ZunoComm on the machine.
//
// It behaves as the counted semaphore the program was written for: a Wait
// while a session holds it fails after its time, also from the same thread
// (so closing the program during a session is refused), and a Release by
// somebody who did not wait gives -1 and changes nothing (so a refused close
// can never free the running session's count and let a second session
// overlap it). Window thread only.

#include "platform/os/locks.h"

#include <QString>

#include <memory>
#include <stdexcept>

namespace zunocomm {

class ESemaphoreError : public std::runtime_error {
public:
    explicit ESemaphoreError(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

class TSemaphore {
public:
    // Maximum and initial count 1 are what the program uses; the lock
    // folder must be usable, else ESemaphoreError "Cannot create semaphore.".
    TSemaphore(const QString &name, int maximumCount = 1, int initialCount = 1);
    ~TSemaphore();
    TSemaphore(const TSemaphore &) = delete;
    TSemaphore &operator=(const TSemaphore &) = delete;

    // True when a count was taken within the time.
    bool Wait(int milliseconds);
    // The previous count (0), or -1 when this holder had taken nothing.
    int Release(int count = 1);
    bool Held() const { return m_held; }

private:
    plonix::os::NamedSemaphore m_semaphore;
    bool m_held = false;
};

}  // namespace zunocomm
