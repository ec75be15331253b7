#pragma once

namespace rv {

// SIGINT and SIGTERM (`kill`, Ctrl+C, the end of the desktop session) ask the wizard to end: a run
// is cancelled as confirmed, at its next progress point. The Firebird client would otherwise take
// them for a shutdown of its own engine and leave the wizard on a dead connection. So the signals
// are blocked in every thread and read from a descriptor where the wizard handles input: the
// window's event loop, or the console view's progress points.
class TerminationSignals {
public:
    // Must be made before any other thread exists: threads inherit the blocked signals.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable while a signal waits; -1 when the signals keep their usual handling.
    int fd() const { return fd_; }
    // Whether a signal arrived since the last call; never waits.
    bool Take();

private:
    int fd_ = -1;
};

} // namespace rv
