#pragma once

// Counts the opens of the files of one folder while a test runs (Linux
// inotify), by file name in capitals: for tests of how often a table is
// opened. The closes are watched too, because the event queue folds an
// event into an equal one just before it, so open after open would count
// once.

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <map>

namespace plonix::testing {

class OpenCounter {
public:
    explicit OpenCounter(const QString &folder)
        : m_fd(inotify_init1(IN_NONBLOCK))
    {
        if (m_fd >= 0 && inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE) < 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~OpenCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    OpenCounter(const OpenCounter &) = delete;
    OpenCounter &operator=(const OpenCounter &) = delete;

    bool Watching() const { return m_fd >= 0; }

    // The opens since the last call, per file name.
    std::map<QString, int> Take()
    {
        std::map<QString, int> opens;
        alignas(inotify_event) char buffer[8192];
        while (m_fd >= 0) {
            const ssize_t length = read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && (event->mask & IN_OPEN))
                    ++opens[QString::fromLocal8Bit(event->name).toUpper()];
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

private:
    int m_fd = -1;
};

}  // namespace plonix::testing
