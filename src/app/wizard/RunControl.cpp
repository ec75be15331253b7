/*
 * Guards the shared flags with one mutex and wakes waiting threads through one condition variable.
 * BeginWork lends the session, RunScope marks the run inside it, and EndWork takes the session
 * back. A cancel moves from asked to confirmed to taken, and a statement can be stopped only
 * between the last two. The window and the worker share a single question slot, and WindowGone
 * releases whoever waits for it. The mutex is not recursive, so a callback run under it must not
 * call a member that locks.
 */
#include "app/wizard/RunControl.h"

#include <utility>

namespace rv {

bool RunControl::BeginWork(Work kind)
{
    const std::lock_guard lock(mutex_);
    if (work_ != Work::None || kind == Work::None)
        return false;
    work_ = kind;
    if (kind == Work::Run) {
        runAtWork_ = true;
        // A cancel left from the last run must not end this one.
        cancelConfirmed_ = cancelTaken_ = false;
    }
    return true;
}

bool RunControl::EndWork()
{
    const std::lock_guard lock(mutex_);
    work_ = Work::None;
    runAtWork_ = false;
    stopStatement_ = {};
    // Reads and clears the request in one step, so a close is reported to one EndWork only.
    return std::exchange(closeAfterWork_, false);
}

RunControl::Work RunControl::CurrentWork() const
{
    return locked([&] { return work_; });
}

RunControl::RunScope::RunScope(RunControl& control) : control_(control)
{
    const std::lock_guard lock(control_.mutex_);
    // After BeginWork this is false: the flags stay as they are, so a cancel confirmed before the
    // worker got here still counts, and the session stays lent until EndWork.
    own_ = control_.work_ == Work::None;
    if (own_) {
        control_.work_ = Work::Run;
        control_.cancelConfirmed_ = control_.cancelTaken_ = false;
    }
    control_.runAtWork_ = true;
    control_.runThread_ = std::this_thread::get_id();
}

RunControl::RunScope::~RunScope()
{
    const std::lock_guard lock(control_.mutex_);
    control_.runAtWork_ = false;
    control_.runThread_ = {};
    // The stopper ends with its run, so the next run has to set its own.
    control_.stopStatement_ = {};
    if (own_)
        control_.work_ = Work::None;
}

bool RunControl::RunAtWork() const
{
    return locked([&] { return runAtWork_; });
}

bool RunControl::RunBegun() const
{
    // BeginWork sets runAtWork_ but no thread id; only RunScope does, which tells a run begun from
    // one handed over.
    return locked([&] { return runThread_ != std::thread::id(); });
}

bool RunControl::OnRunThread() const
{
    return locked([&] { return runAtWork_ && runThread_ == std::this_thread::get_id(); });
}

void RunControl::updateAttention()
{
    attention_.store(cancelQuestion_ || cancelConfirmed_, std::memory_order_release);
}

void RunControl::CancelQuestionOpened()
{
    const std::lock_guard lock(mutex_);
    cancelQuestion_ = true;
    updateAttention();
}

void RunControl::CancelQuestionAnswered(bool yes)
{
    const std::lock_guard lock(mutex_);
    cancelQuestion_ = false;
    // A yes that comes after the run ended, or after its cancel was taken, changes nothing.
    if (yes && runAtWork_ && !cancelTaken_)
        cancelConfirmed_ = true;
    updateAttention();
}

bool RunControl::CancelConfirmed() const
{
    return locked([&] { return cancelConfirmed_ || cancelTaken_; });
}

bool RunControl::TakeCancel()
{
    const std::lock_guard lock(mutex_);
    if (!cancelConfirmed_)
        return false;
    // Clearing this also makes StopStatementOfCancelledRun return false from here on.
    cancelConfirmed_ = false;
    cancelTaken_ = true;
    updateAttention();
    return true;
}

void RunControl::SetStatementStopper(std::function<void()> stop)
{
    locked([&] { stopStatement_ = std::move(stop); });
}

bool RunControl::StopStatementOfCancelledRun()
{
    const std::lock_guard lock(mutex_);
    if (!cancelConfirmed_ || !runAtWork_ || !stopStatement_)
        return false;
    // Called with the mutex held, so TakeCancel waits until the stop is done.
    stopStatement_();
    return true;
}

void RunControl::StopRequestedBySignal()
{
    locked([&] { signalStop_ = true; });
}

bool RunControl::StoppedBySignal() const
{
    return locked([&] { return signalStop_; });
}

bool RunControl::CloseAfterWork()
{
    // The first call finds false and returns true; a second finds true and returns false.
    return locked([&] { return !std::exchange(closeAfterWork_, true); });
}

bool RunControl::CloseAsked() const
{
    return locked([&] { return closeAfterWork_; });
}

void RunControl::MarkClosed()
{
    locked([&] { closed_ = true; });
}

bool RunControl::Closed() const
{
    return locked([&] { return closed_; });
}

bool RunControl::OpenWindowQuestion()
{
    const std::lock_guard lock(mutex_);
    if (questionOpen_)
        return false;
    questionOpen_ = true;
    return true;
}

bool RunControl::OpenWorkerQuestion()
{
    std::unique_lock lock(mutex_);
    workerWaiting_ = true;
    changed_.wait(lock, [&] { return !questionOpen_ || gone_; });
    workerWaiting_ = false;
    // Checked before the slot is taken, since the wait also ends when the window goes with its
    // question still open.
    if (gone_)
        return false;
    questionOpen_ = true; // the window asks no question of its own meanwhile
    return true;
}

void RunControl::CloseQuestion()
{
    Publish([&] { questionOpen_ = false; });
}

bool RunControl::QuestionOpen() const
{
    return locked([&] { return questionOpen_; });
}

void RunControl::WaitWhileQuestionOpen()
{
    std::unique_lock lock(mutex_);
    workerWaiting_ = true;
    changed_.wait(lock, [&] { return !questionOpen_ || gone_; });
    workerWaiting_ = false;
}

bool RunControl::WorkerWaiting() const
{
    return locked([&] { return workerWaiting_; });
}

void RunControl::WindowGone()
{
    Publish([&] { gone_ = true; });
}

bool RunControl::Gone() const
{
    return locked([&] { return gone_; });
}

void RunControl::Publish(const std::function<void()>& change)
{
    {
        const std::lock_guard lock(mutex_);
        change();
    }
    // Notified after the lock is released, so a woken thread need not wait for this one.
    changed_.notify_all();
}

bool RunControl::WaitUntil(const std::function<bool()>& done)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done() || gone_; });
    // Asks again instead of returning false for a gone window: an answer that arrived before the
    // end still counts. What `done` reads should be changed through Publish, or the waiter may
    // sleep on.
    return done();
}

} // namespace rv
