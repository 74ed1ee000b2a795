#pragma once

// TMadeByFirst: a result that either of two threads may make, made once by
// whichever begins it first; the other takes what that one made, waiting for
// it if need be.
//
// The program's start uses it for the pictures its helper thread draws in
// its order (program.cpp): the window thread makes a picture itself when it
// needs it and the helper has not begun it (a helper that lost its
// processor on a busy machine), and so never waits for a thread that is not
// running. `make` must not throw (what it cannot make it answers as an empty
// result); any thread; not copyable.

#include <atomic>
#include <future>

template <typename T>
class TMadeByFirst {
public:
    TMadeByFirst() : m_result(m_made.get_future().share()) {}
    TMadeByFirst(const TMadeByFirst &) = delete;
    TMadeByFirst &operator=(const TMadeByFirst &) = delete;

    // Makes it with `make` unless either thread has begun it; true when this
    // call made it.
    template <typename Make>
    bool MakeUnlessBegun(Make &&make)
    {
        if (m_begun.exchange(true, std::memory_order_acq_rel)) {
            return false;
        }
        m_made.set_value(make());
        return true;
    }
    // What was made, once it is (wait or get on it).
    std::shared_future<T> Result() const { return m_result; }

private:
    std::atomic<bool> m_begun{false};
    std::promise<T> m_made;
    std::shared_future<T> m_result;
};
