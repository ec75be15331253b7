/*
 * Turns SIGINT and SIGTERM into readable data on a descriptor, which a socket notifier hands to
 * one callback in the event loop.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>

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
    // Still blocked with no descriptor to read them, the signals would stay pending and never end
    // the program.
    if (fd_ < 0)
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // The notifier watches fd_, so it goes before the descriptor is closed.
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void TerminationSignals::watch(std::function<void()> onSignal)
{
    if (fd_ < 0)
        return;
    onSignal_ = std::move(onSignal);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        signalfd_siginfo info;
        bool any = false;
        // Reads until the non-blocking descriptor is empty: SIGINT and SIGTERM pending together
        // take two reads but make one call.
        while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            any = true;
        if (any && onSignal_)
            onSignal_();
    });
}

} // namespace rv
