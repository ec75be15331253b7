#pragma once
#include <functional>
#include <memory>

class QSocketNotifier;

namespace rv {

// SIGINT and SIGTERM (`kill`, Ctrl+C in the starting terminal, the end of the desktop session) ask
// the wizard to end. The Firebird client would otherwise take them for a shutdown of its own engine
// and leave the window open on a dead connection. The signals are blocked in every thread and read
// in the window's event loop instead, so they arrive where the wizard can act on them.
class TerminationSignals {
public:
    // Must be made before any other thread exists: threads inherit the blocked signals.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Calls `onSignal` from the event loop for each signal that arrives; needs the application
    // object to exist.
    void watch(std::function<void()> onSignal);

private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onSignal_;
};

} // namespace rv
