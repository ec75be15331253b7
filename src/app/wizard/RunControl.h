#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace rv {

// The cancel and close handshake between the window's thread, the worker and the signal watcher,
// in one place: who holds the session, whether a run is at work, the question that is open, the
// cancel that was confirmed and not yet taken, a stop asked for by a termination signal, the
// statement to stop in the engine, and whether the window is closed or gone. The controller, the
// view bridge, the window and the signal watcher ask it; none keeps a flag of its own for these.
//
// Thread contract: every member may be called from any thread unless its comment names one. "The
// window's thread" is the console's main thread where there is no window. State changes happen
// under one lock; Attention() is a single atomic load, because the loader asks it for every line.
class RunControl {
public:
    // What a worker does while it holds the session.
    enum class Work {
        None,
        Connect,
        Run
    };

    // --- the session and the run ---
    // The window's thread, before the worker starts: the session (the connection and its
    // transactions) is the worker's from here to EndWork, and the window's thread does not
    // disconnect it. A Run is at work from this moment, before the worker even begins it. false
    // when a worker already holds the session.
    bool BeginWork(Work kind);
    // The window's thread, once the worker has been joined: the session comes back. Returns
    // whether a close was asked for while the worker held it (CloseAfterWork).
    bool EndWork();
    Work CurrentWork() const;
    bool SessionLent() const { return CurrentWork() != Work::None; }
    // The thread that runs Finish, around the run: a run is at work (the close question asks). Where
    // no worker began it (the console), the run holds the session itself for that long.
    class RunScope {
    public:
        explicit RunScope(RunControl& control);
        ~RunScope();
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;

    private:
        RunControl& control_;
        bool own_;
    };
    // A run is at work, from Finish to the end of its run (not of its worker).
    bool RunAtWork() const;
    // The run itself has begun (Finish's handler is inside it), not only been handed to a worker.
    bool RunBegun() const;
    // The caller is the thread that runs the run at work (the console asks from within its run).
    bool OnRunThread() const;

    // --- the cancel ---
    // The window's thread: the cancel question opens; the run pauses at its next check point.
    void CancelQuestionOpened();
    // The window's thread: the cancel question was answered (or confirmed without asking).
    void CancelQuestionAnswered(bool yes);
    // The run looks at its next check point (a question is open or a cancel waits to be taken).
    bool Attention() const { return attention_.load(std::memory_order_acquire); }
    // A confirmed cancel that the run has not taken yet, or has taken (the run's own questions then
    // count as Cancel until the next run).
    bool CancelConfirmed() const;
    // The thread that runs, at a check point: true once per confirmed cancel; from then on no
    // statement of this run is stopped in the engine for it.
    bool TakeCancel();
    // The worker, for the length of a run: how a statement of its session is stopped in the engine.
    void SetStatementStopper(std::function<void()> stop);
    // A moment after a confirmed cancel (the window's grace timer): when the run has not taken the
    // cancel, it is inside the engine, and the statement is stopped there. Decided and done under
    // the lock, so that it can never hit a statement after the run took the cancel. true when it
    // stopped one.
    bool StopStatementOfCancelledRun();

    // --- a termination signal ---
    // A signal asked the program to end; the run ends as cancelled at its next check point.
    void StopRequestedBySignal();
    bool StoppedBySignal() const;

    // --- the close ---
    // The window's thread: the window goes while a worker holds the session; it is closed when the
    // session comes back. false when that was asked already.
    bool CloseAfterWork();
    bool CloseAsked() const;
    // The window's thread: the controller was closed (the database, the log's end).
    void MarkClosed();
    bool Closed() const;

    // --- the questions of the bridge, and the window's end ---
    // The window's thread: a question of its own opens; false while one of the worker is open.
    bool OpenWindowQuestion();
    // The worker: waits until no question of the window is open, then opens its own; false once the
    // window is gone.
    bool OpenWorkerQuestion();
    // Either thread: the question it opened is answered.
    void CloseQuestion();
    bool QuestionOpen() const;
    // The worker: waits while a question of the window is open (its check point).
    void WaitWhileQuestionOpen();
    bool WorkerWaiting() const;
    // The window is gone: nothing more is shown, every wait ends, every question answers as closed.
    void WindowGone();
    bool Gone() const;
    // Runs `change` under the lock and wakes every waiter; WaitUntil waits (under the lock) until
    // `done` holds or the window is gone, and says whether it holds. For the bridge's answers.
    void Publish(const std::function<void()>& change);
    bool WaitUntil(const std::function<bool()>& done);

    // --- a seam for the tests: called on the thread that runs, at a named point of a run ---
    // ("run-begins": after Finish, before the run's first step; "gate": inside the version gate.)
    std::function<void(const char* point)> OnPoint;
    void Point(const char* point) const
    {
        if (OnPoint)
            OnPoint(point);
    }

private:
    void updateAttention(); // under the lock
    // Runs `f` under the lock and returns what it returns.
    template <typename F>
    auto locked(F&& f) const
    {
        const std::lock_guard lock(mutex_);
        return f();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> attention_{false};
    Work work_ = Work::None;
    bool runAtWork_ = false;
    std::thread::id runThread_;
    bool cancelQuestion_ = false;
    bool cancelConfirmed_ = false; // confirmed, not yet taken
    bool cancelTaken_ = false; // taken by the run at work
    bool signalStop_ = false;
    bool closeAfterWork_ = false;
    bool closed_ = false;
    bool questionOpen_ = false;
    bool workerWaiting_ = false;
    bool gone_ = false;
    std::function<void()> stopStatement_;
};

} // namespace rv
