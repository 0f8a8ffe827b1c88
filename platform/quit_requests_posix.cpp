// SIGINT and SIGTERM through a self-pipe: the handler only writes one byte,
// which is all a signal handler may safely do; the event loop sees the pipe
// become readable and emits QuitRequested on the main thread.

#include "quit_requests.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// Atomic so the signal handler can read the write end while the main thread changes it; -1 means
// there is no pipe, and the handler then writes nothing.
std::atomic<int> g_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");
int g_readEnd = -1;
// One saved action per entry of kSignals, at the same index, restored by the destructor or by a
// failed install.
struct sigaction g_previous[std::size(kSignals)];
QSocketNotifier *g_notifier = nullptr;
// The listening instance; while it is non-null, a second constructor does not listen.
TQuitRequests *g_owner = nullptr;

void OnSignal(int)
{
    // errno is saved and restored because the interrupted code may still read it after a failed
    // call of its own.
    const int saved = errno;
    const int fd = g_writeEnd.load();
    const char byte = 1;
    // A full pipe already holds unread requests, so a failed write loses
    // nothing.
    if (fd >= 0) {
        const ssize_t written = ::write(fd, &byte, 1);
        static_cast<void>(written);
    }
    errno = saved;
}

// Close-on-exec keeps the pipe out of child processes; non-blocking lets the drain loop stop on an
// empty pipe, and makes the handler's write fail instead of blocking on a full one.
bool SetFlags(int fd)
{
    const int fdFlags = ::fcntl(fd, F_GETFD);
    const int statusFlags = ::fcntl(fd, F_GETFL);
    return fdFlags >= 0 && statusFlags >= 0 && ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) == 0
           && ::fcntl(fd, F_SETFL, statusFlags | O_NONBLOCK) == 0;
}

void ClosePipe()
{
    // The write end is withdrawn atomically before any close, so a handler that runs after this
    // point sees -1 rather than a closed descriptor.
    const int writeEnd = g_writeEnd.exchange(-1);
    if (writeEnd >= 0)
        ::close(writeEnd);
    if (g_readEnd >= 0)
        ::close(g_readEnd);
    g_readEnd = -1;
}

} // namespace

TQuitRequests::TQuitRequests(QObject *parent) : QObject(parent)
{
    if (g_owner)
        return;
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    if (!SetFlags(ends[0]) || !SetFlags(ends[1])) {
        ClosePipe();
        return;
    }

    g_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(g_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[64];
        // Drains every queued byte, so several signals can become one delivery and the notifier
        // stops firing.
        while (::read(g_readEnd, bytes, sizeof bytes) > 0) {
        }
        Deliver();
    });

    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            for (std::size_t j = 0; j < i; ++j)
                ::sigaction(kSignals[j], &g_previous[j], nullptr);
            delete g_notifier;
            g_notifier = nullptr;
            ClosePipe();
            return;
        }
    g_owner = this;
    m_listening = true;
}

TQuitRequests::~TQuitRequests()
{
    if (g_owner != this)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete g_notifier;
    g_notifier = nullptr;
    ClosePipe();
    g_owner = nullptr;
}
