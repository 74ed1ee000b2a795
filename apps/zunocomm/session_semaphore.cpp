/*
 * Puts one flag, m_held, in front of a named system semaphore, so that Wait fails while this
 * object holds the count and Release gives back only what this object took.
 */
#include "apps/zunocomm/session_semaphore.h"

#include "platform/os/locks.h"

#include <QThread>

namespace zunocomm {

ESemaphoreError::ESemaphoreError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

TSemaphore::TSemaphore(const QString &name, int maximumCount, int initialCount) : m_semaphore(name, maximumCount)
{
    QString error;
    if (plonix::os::LockDirectory(name, &error).isEmpty())
        throw ESemaphoreError(QStringLiteral("Cannot create semaphore."));
    // An initial count below 1 makes the new object take the count at once; Wait(0) fails without
    // delay when somebody else has it.
    if (initialCount < 1 && !Wait(0))
        throw ESemaphoreError(QStringLiteral("Cannot create semaphore."));
}

TSemaphore::~TSemaphore()
{
    // Does nothing when no count is held, since Release then stops at its m_held test.
    Release();
}

bool TSemaphore::Wait(int milliseconds)
{
    if (m_held) {
        // Nobody else on this thread can release it while we wait.
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
        return false;
    }
    m_held = m_semaphore.Acquire(milliseconds);
    return m_held;
}

int TSemaphore::Release(int count)
{
    if (!m_held || count < 1)
        return -1;
    m_semaphore.Release();
    m_held = false;
    return 0;
}

}  // namespace zunocomm
