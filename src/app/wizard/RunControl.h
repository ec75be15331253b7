#pragma once
#include "app/wizard/RunPhase.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace rv {

class RunControl;

// The session (the connection and its transactions) lent to a worker: the window's thread does not
// disconnect it while the loan stands. Move-only; handed back by Return or at its end.
class SessionLoan {
public:
    SessionLoan(SessionLoan&& other) noexcept;
    SessionLoan& operator=(SessionLoan&& other) noexcept;
    SessionLoan(const SessionLoan&) = delete;
    SessionLoan& operator=(const SessionLoan&) = delete;
    ~SessionLoan() { Return(); }
    // The window's thread, once the worker has been joined: the session comes back. Returns whether
    // a close was asked for while the worker held it (CloseAfterWork); false when already returned.
    bool Return();

private:
    friend class RunControl;
    explicit SessionLoan(RunControl& control) : control_(&control) {}
    RunControl* control_;
};

// The cancel and close handshake between the window's thread, the worker and the signal watcher,
// in one place: the run's phase (RunPhase, moved only by NextPhase's table), the statement to stop
// in the engine after a cancel, a stop asked for by a termination signal, and whether the window
// is closed or gone. The controller, the view bridge, the window and the signal watcher ask it;
// none keeps a flag of its own for these.
//
// Thread contract: every member may be called from any thread unless its comment names one. "The
// window's thread" is the console's main thread where there is no window. The phase changes under
// one lock, and nothing is called out of this class while it is held; Attention() is a single
// atomic load, because the loader asks it for every line.
class RunControl {
public:
    // What a worker does while it holds the session.
    enum class Work {
        None,
        Connect,
        Run
    };

    // --- the session and the run ---
    // The window's thread, before the worker starts: the session is the worker's until the loan
    // is returned. A Run is at work from this moment, before the worker even begins it. Nothing
    // when a worker holds the session already.
    std::optional<SessionLoan> Lend(Work kind);
    Work CurrentWork() const;
    bool SessionLent() const { return CurrentWork() != Work::None; }
    RunPhase Phase() const;
    // The thread that runs Finish, around the run: the run has begun. Where no worker was handed
    // it (the console), the run holds the session itself for that long.
    class RunScope {
    public:
        explicit RunScope(RunControl& control);
        ~RunScope();
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;

    private:
        RunControl& control_;
        bool own_ = false;
    };
    // A run is at work, from Finish to the end of its run (not of its worker).
    bool RunAtWork() const;
    // The run itself has begun (Finish's handler is inside it), not only been handed to a worker.
    bool RunBegun() const;
    // The caller is the thread that runs the run at work (the console asks from within its run).
    bool OnRunThread() const;

    // --- the cancel ---
    // The window's thread: a close while a run is at work asks the cancel question. Ask: the
    // question opens now and the run pauses at its next check point; Busy: the question is open
    // already, nothing more is asked; Free: no run is at work, or its cancel stands already, and
    // the window may go (the session is closed once the run has returned).
    enum class Ask {
        Ask,
        Busy,
        Free
    };
    Ask AskCancel();
    // The window's thread: the cancel question was answered (or confirmed without asking).
    void CancelQuestionAnswered(bool yes);
    // The run looks at its next check point (a question is open or a cancel waits to be taken).
    bool Attention() const { return attention_.load(std::memory_order_acquire); }
    // A confirmed cancel that the run has not taken yet, or has taken (the run's own questions then
    // count as Cancel until it returns).
    bool CancelConfirmed() const;
    // The thread that runs, at a check point: true once per confirmed cancel; from then on no
    // statement of this run is stopped in the engine for it. Waits while the window stops one.
    bool TakeCancel();
    // The run's thread, for the length of a run: how a statement of its session is stopped in the
    // engine.
    void SetStatementStopper(std::function<void()> stop);
    // A moment after a confirmed cancel (the window's grace timer): when the run has not taken the
    // cancel, it is inside the engine, and the statement is stopped there. The stop is claimed
    // under the lock and done outside it; the run cannot take the cancel in between, so it never
    // hits a statement after the run took the cancel. true when it stopped one.
    bool StopStatementOfCancelledRun();

    // --- a termination signal (the signal watcher's thread) ---
    // A signal asked the program to end; the run ends as cancelled at its next check point.
    void StopRequestedBySignal();
    bool StoppedBySignal() const;

    // --- the close ---
    // The window's thread: the window goes while a worker holds the session; it is closed when the
    // session comes back. false when that was asked already.
    bool CloseAfterWork();
    bool CloseAsked() const;
    // The thread that holds the session: the controller was closed (the database, the log's end).
    void MarkClosed();
    bool Closed() const;

    // --- a seam for the tests: called on the thread that runs, at a named point of a run ---
    // ("run-begins": after Finish, before the run's first step; "gate": inside the version gate.)
    std::function<void(const char* point)> OnPoint;
    void Point(const char* point) const
    {
        if (OnPoint)
            OnPoint(point);
    }

private:
    friend class SessionLoan;
    // Makes the move under the lock; false when the table has none for it.
    bool move(PhaseEvent event);
    bool endWork(); // the loan's return
    template <typename F>
    auto locked(F&& f) const
    {
        const std::lock_guard lock(mutex_);
        return f();
    }

    enum class Closing {
        Open,
        AfterWork, // asked while a worker holds the session
        Closed
    };

    mutable std::mutex mutex_;
    std::condition_variable stopDone_; // the window's stop of a statement has ended
    std::atomic<bool> attention_{false};
    RunPhase phase_ = RunPhase::Idle;
    std::thread::id runThread_;
    Closing closing_ = Closing::Open;
    bool signalStop_ = false;
    std::function<void()> stopStatement_;
};

} // namespace rv
