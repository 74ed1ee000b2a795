#include "apps/plonixedi/termination.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>

namespace plonix::edimail {

namespace {

// The handler writes one byte into the pipe (write(2) is safe in a
// handler); the watcher thread reads it. A byte of 0 ends the watcher.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};
struct sigaction g_previous[3];
constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
std::mutex g_handlerMutex;
std::function<void()> g_handler;

// Called under the lock: once SetHandler({}) has returned, the handler it
// replaced runs no more (the window it posts to may go then).
void CallHandler()
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    if (g_handler)
        g_handler();
}

void OnSignal(int)
{
    g_requested = true;
    const char wake = 1;
    if (g_pipe[1] >= 0)
        (void)::write(g_pipe[1], &wake, 1);
}

}  // namespace

TTerminationRequest::TTerminationRequest()
{
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    const int readEnd = g_pipe[0];
    m_watcher = std::thread([readEnd] {
        for (;;) {
            char byte = 0;
            const ssize_t n = ::read(readEnd, &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || byte == 0)
                return;
            CallHandler();
        }
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

TTerminationRequest::~TTerminationRequest()
{
    if (g_pipe[1] < 0)
        return;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    const char stop = 0;
    (void)::write(g_pipe[1], &stop, 1);
    if (m_watcher.joinable())
        m_watcher.join();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TTerminationRequest::SetHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    g_handler = std::move(handler);
    if (g_handler && g_requested)
        g_handler();
}

bool TTerminationRequest::Requested()
{
    return g_requested;
}

}  // namespace plonix::edimail
