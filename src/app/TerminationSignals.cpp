/*
 * Blocks SIGINT and SIGTERM and reads them from a non-blocking descriptor; the constructor leaves
 * both steps done or neither, and Take drains what waits.
 */
#include "app/TerminationSignals.h"

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace rv {

namespace {
sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}
} // namespace

TerminationSignals::TerminationSignals()
{
    // Without a descriptor the signals keep their usual handling: the wizard still works.
    const sigset_t set = terminationSet();
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    // Blocked signals that nobody reads would stay pending, and neither could end the program.
    if (fd_ < 0)
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TerminationSignals::Take()
{
    if (fd_ < 0)
        return false;
    signalfd_siginfo info;
    bool any = false;
    // Both signals waiting together give a single true.
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        any = true;
    return any;
}

} // namespace rv
