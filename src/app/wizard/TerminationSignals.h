#pragma once
#include "support/FileHandle.h"
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace rv {

// SIGINT, SIGTERM and SIGHUP (`kill`, Ctrl+C, the end of the desktop session, a closed terminal) ask
// the wizard to end: a run is cancelled as confirmed. The Firebird client would otherwise take them for a shutdown of its
// own engine and leave the wizard on a dead connection. So the signals are blocked in every thread
// and read by a watcher thread of their own, which wakes the wizard where it handles input (the
// window's event loop, the console view's progress points) through fd(). A statement that holds
// the wizard's thread longer than kGrace (an endless script statement, a row-lock wait) never
// reaches such a point: then the watcher stops it through the engine (Stop::Statement), and the run
// ends as cancelled. A link that no longer carries anything (a stalled network) does not even carry
// that cancel: kAbortAfter after the signal the watcher aborts the connection itself
// (Stop::Connection), so that a run ends within seconds whatever the link does.
//
// SIGPIPE is ignored: a closed output (`rvimport --unattended ... | head`) is an output error that
// the console view turns into a cancel, not a death in the middle of a commit.
//
// Thread contract: made and destroyed on the main thread before and after every other thread; fd,
// Raise and Take from the window's thread (the console's main thread); Received from any thread;
// SetStopRunningStatement (StopWhile) from the main thread, and the stop it sets runs on the
// watcher's thread.
class TerminationSignals {
public:
    static constexpr std::chrono::milliseconds kGrace{1500};
    static constexpr std::chrono::milliseconds kAbortAfter{7000};
    enum class Stop {
        Statement,
        Connection
    };
    using StopFunction = std::function<void(Stop)>;

    // Must be made before any other thread exists: threads inherit the blocked signals.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable while a signal waits; -1 when the signals keep their usual handling. The window's thread.
    int fd() const { return wakeRead_.get(); }
    // Asks the program to end as a signal from outside does (SIGTERM, sent to the watcher itself,
    // which alone reads it). false when the signals keep their usual handling. Any thread.
    bool Raise();
    // Whether a signal arrived since the last call; never waits. Taking it tells the watcher that
    // the wizard handles it itself. The window's thread.
    bool Take();
    // The first termination signal this process received (SIGTERM, SIGINT, SIGHUP), 0 for none:
    // a run it cancelled says so, for a service's time-out is no person's choice. Any thread.
    static int Received();
    // What the watcher calls on its own thread: Stop::Statement when a signal is not taken within
    // kGrace, Stop::Connection when the program still runs kAbortAfter after it (once each per
    // signal). Set from the main thread.
    void SetStopRunningStatement(StopFunction stop);

    // Holds the watcher's way to stop a statement for as long as the wizard lives.
    class StopWhile {
    public:
        StopWhile(TerminationSignals& termination, StopFunction stop) : signals_(termination)
        {
            signals_.SetStopRunningStatement(std::move(stop));
        }
        ~StopWhile() { signals_.SetStopRunningStatement({}); }
        StopWhile(const StopWhile&) = delete;
        StopWhile& operator=(const StopWhile&) = delete;

    private:
        TerminationSignals& signals_;
    };

private:
    void watch();

    FileDescriptor signalFd_;
    FileDescriptor wakeRead_, wakeWrite_;
    FileDescriptor stopRead_, stopWrite_;
    std::mutex mutex_;
    bool pending_ = false; // a signal not taken yet
    StopFunction stopRunningStatement_;
    std::thread watcher_;
};

} // namespace rv
