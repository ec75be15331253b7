#include "app/wizard/TerminationSignals.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace rv {

namespace {

std::atomic<int> received{0}; // the first termination signal of the process

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

bool makePipe(FileDescriptor& readEnd, FileDescriptor& writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return true;
}

void drain(int fd)
{
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

TerminationSignals::TerminationSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    // Without the descriptors the signals keep their usual handling: the wizard still works.
    const sigset_t set = terminationSet();
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    signalFd_.reset(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!signalFd_.valid() || !makePipe(wakeRead_, wakeWrite_) || !makePipe(stopRead_, stopWrite_)) {
        for (FileDescriptor* fd : {&signalFd_, &wakeRead_, &wakeWrite_, &stopRead_, &stopWrite_})
            fd->reset();
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    watcher_ = std::thread([this] { watch(); });
}

TerminationSignals::~TerminationSignals()
{
    if (watcher_.joinable()) {
        const char stop = 1;
        (void)!::write(stopWrite_.get(), &stop, 1);
        watcher_.join();
    }
}

void TerminationSignals::SetStopRunningStatement(StopFunction stop)
{
    const std::lock_guard lock(mutex_);
    stopRunningStatement_ = std::move(stop);
}

int TerminationSignals::Received()
{
    return received.load();
}

bool TerminationSignals::Raise()
{
    return watcher_.joinable() && ::pthread_kill(watcher_.native_handle(), SIGTERM) == 0;
}

bool TerminationSignals::Take()
{
    if (!wakeRead_.valid())
        return false;
    drain(wakeRead_.get());
    const std::lock_guard lock(mutex_);
    return std::exchange(pending_, false);
}

void TerminationSignals::watch()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point arrived{};
    bool stopDue = false; // a signal waits and its statement has not been stopped yet
    bool abortDue = false; // a signal came and its connection has not been aborted yet
    for (;;) {
        pollfd fds[2] = {{signalFd_.get(), POLLIN, 0}, {stopRead_.get(), POLLIN, 0}};
        int timeout = -1;
        if (stopDue || abortDue) {
            const Clock::time_point next = stopDue ? arrived + kGrace : arrived + kAbortAfter;
            timeout = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count()));
        }
        if (::poll(fds, 2, timeout) < 0)
            continue;
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents != 0) {
            signalfd_siginfo info;
            bool any = false;
            while (::read(signalFd_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                any = true;
                int none = 0;
                received.compare_exchange_strong(none, static_cast<int>(info.ssi_signo));
            }
            if (any) {
                const std::lock_guard lock(mutex_);
                pending_ = true;
                if (!abortDue)
                    arrived = Clock::now(); // a second signal does not put the first one's end off
                stopDue = true;
                abortDue = true;
                const char wake = 1;
                (void)!::write(wakeWrite_.get(), &wake, 1);
            }
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (stopDue && now >= arrived + kGrace) {
            stopDue = false;
            // Under the lock, so that a Take() either came first (the wizard handles the signal
            // itself) or sees the stopped statement's error after this.
            const std::lock_guard lock(mutex_);
            if (pending_ && stopRunningStatement_)
                stopRunningStatement_(Stop::Statement);
        } else if (abortDue && now >= arrived + kAbortAfter) {
            abortDue = false;
            // The program still runs: whatever it waits for has not come back over the link.
            const std::lock_guard lock(mutex_);
            if (stopRunningStatement_)
                stopRunningStatement_(Stop::Connection);
        }
    }
}

} // namespace rv
