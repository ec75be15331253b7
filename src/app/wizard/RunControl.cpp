/*
 * Keeps the run's phase, the close request and the statement stopper under one mutex, so that the
 * threads involved see one state. Phase changes go through move, which asks NextPhase and refuses
 * what the table lacks. A worker's run goes through Lend, RunScope, the scope's end, then the
 * loan's Return; a cancel goes through AskCancel, CancelQuestionAnswered and TakeCancel, and
 * StopStatementOfCancelledRun may step in before the take.
 */
#include "app/wizard/RunControl.h"

#include <utility>

namespace rv {

SessionLoan::SessionLoan(SessionLoan&& other) noexcept : control_(std::exchange(other.control_, nullptr))
{
}

SessionLoan& SessionLoan::operator=(SessionLoan&& other) noexcept
{
    if (this != &other) {
        Return();
        control_ = std::exchange(other.control_, nullptr);
    }
    return *this;
}

bool SessionLoan::Return()
{
    // Cleared before endWork, so a second Return, or the destructor after one, finds null and ends
    // nothing twice.
    RunControl* control = std::exchange(control_, nullptr);
    return control && control->endWork();
}

bool RunControl::move(PhaseEvent event)
{
    const std::optional<RunPhase> next = NextPhase(phase_, event);
    if (!next)
        return false;
    phase_ = *next;
    attention_.store(NeedsAttention(phase_), std::memory_order_release);
    return true;
}

std::optional<SessionLoan> RunControl::Lend(Work kind)
{
    const std::lock_guard lock(mutex_);
    if (kind == Work::None || !move(kind == Work::Connect ? PhaseEvent::Connect : PhaseEvent::HandRun))
        return std::nullopt;
    return SessionLoan(*this);
}

bool RunControl::endWork()
{
    const std::lock_guard lock(mutex_);
    move(PhaseEvent::EndWork);
    stopStatement_ = {};
    // A close asked for during the work is reported once: closing_ falls back to Open, and true
    // tells the caller that the close is now due.
    if (closing_ != Closing::AfterWork)
        return false;
    closing_ = Closing::Open;
    return true;
}

RunControl::Work RunControl::CurrentWork() const
{
    return locked([&] {
        return phase_ == RunPhase::Idle ? Work::None : phase_ == RunPhase::Connecting ? Work::Connect : Work::Run;
    });
}

RunPhase RunControl::Phase() const
{
    return locked([&] { return phase_; });
}

RunControl::RunScope::RunScope(RunControl& control) : control_(control)
{
    const std::lock_guard lock(control_.mutex_);
    // Read before BeginRun changes the phase: Idle means no loan stands, so the destructor must
    // also make the EndWork that a loan's Return would make.
    own_ = control_.phase_ == RunPhase::Idle;
    control_.move(PhaseEvent::BeginRun);
    control_.runThread_ = std::this_thread::get_id();
}

RunControl::RunScope::~RunScope()
{
    std::unique_lock lock(control_.mutex_);
    // A stop the window claimed is done before the run leaves: its statement is still the run's.
    control_.stopDone_.wait(lock, [&] { return control_.phase_ != RunPhase::Stopping; });
    control_.move(PhaseEvent::RunReturns);
    control_.runThread_ = {};
    control_.stopStatement_ = {};
    if (own_)
        control_.move(PhaseEvent::EndWork);
}

bool RunControl::RunAtWork() const
{
    return locked([&] { return rv::RunAtWork(phase_); });
}

bool RunControl::RunBegun() const
{
    return locked([&] { return runThread_ != std::thread::id(); });
}

bool RunControl::OnRunThread() const
{
    return locked([&] { return rv::RunAtWork(phase_) && runThread_ == std::this_thread::get_id(); });
}

RunControl::Ask RunControl::AskCancel()
{
    const std::lock_guard lock(mutex_);
    if (move(PhaseEvent::Ask))
        return Ask::Ask;
    return phase_ == RunPhase::Asking || phase_ == RunPhase::HandedAsking ? Ask::Busy : Ask::Free;
}

void RunControl::CancelQuestionAnswered(bool yes)
{
    locked([&] { return move(yes ? PhaseEvent::AnswerYes : PhaseEvent::AnswerNo); });
}

bool RunControl::CancelConfirmed() const
{
    return locked([&] { return rv::CancelConfirmed(phase_); });
}

bool RunControl::TakeCancel()
{
    std::unique_lock lock(mutex_);
    // Take has no move from Stopping, so without the wait a confirmed cancel would be missed here.
    // Afterwards the phase is Cancelling again and Take succeeds; a second call finds Cancelled
    // and returns false.
    stopDone_.wait(lock, [&] { return phase_ != RunPhase::Stopping; });
    return move(PhaseEvent::Take);
}

void RunControl::SetStatementStopper(std::function<void()> stop)
{
    locked([&] { stopStatement_ = std::move(stop); });
}

bool RunControl::StopStatementOfCancelledRun()
{
    std::function<void()> stop;
    {
        const std::lock_guard lock(mutex_);
        // The stopper is tested first: a claim without one would leave the phase at Stopping with
        // nobody to end it.
        if (!stopStatement_ || !move(PhaseEvent::ClaimStop))
            return false;
        stop = stopStatement_;
    }
    // An exception leaving here would skip StopDone, and TakeCancel and the end of RunScope would
    // wait for ever.
    try {
        stop();
    } catch (...) {
        // a link that is gone has no statement left to stop
    }
    // Back to Cancelling before the waiters are woken, or they would see Stopping and sleep again.
    locked([&] { return move(PhaseEvent::StopDone); });
    stopDone_.notify_all();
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
    return locked([&] {
        if (closing_ != Closing::Open)
            return false;
        closing_ = Closing::AfterWork;
        return true;
    });
}

bool RunControl::CloseAsked() const
{
    return locked([&] { return closing_ == Closing::AfterWork; });
}

void RunControl::MarkClosed()
{
    locked([&] { closing_ = Closing::Closed; });
}

bool RunControl::Closed() const
{
    return locked([&] { return closing_ == Closing::Closed; });
}

} // namespace rv
