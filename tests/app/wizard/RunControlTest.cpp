// The run's phases and the handshake around them, without a window or a database.
#include "app/wizard/RunControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace rv {
namespace {

using P = RunPhase;
using E = PhaseEvent;

// A sequence of events as the window, the worker and the signal watcher make them, and the phase
// after each (Idle again where the table has no move: the phase then stays).
struct Sequence {
    const char* what;
    std::vector<std::pair<E, std::optional<P>>> steps;
};

TEST(RunPhase, TheSequencesOfTheHandshake)
{
    const std::vector<Sequence> sequences = {
        {"a whole run",
         {{E::HandRun, P::Handed}, {E::BeginRun, P::Running}, {E::RunReturns, P::Returned}, {E::EndWork, P::Idle}}},
        {"Escape right after Finish, before the worker began: asked; Yes ends the run at its first check point",
         {{E::HandRun, P::Handed},
          {E::Ask, P::HandedAsking},
          {E::BeginRun, P::Asking},
          {E::AnswerYes, P::Cancelling},
          {E::Take, P::Cancelled},
          {E::RunReturns, P::Returned},
          {E::EndWork, P::Idle}}},
        {"Escape right after Finish, Nein before the worker began",
         {{E::HandRun, P::Handed}, {E::Ask, P::HandedAsking}, {E::AnswerNo, P::Handed}, {E::BeginRun, P::Running}}},
        {"Yes before the worker began",
         {{E::HandRun, P::Handed},
          {E::Ask, P::HandedAsking},
          {E::AnswerYes, P::Cancelling},
          {E::BeginRun, P::Cancelling},
          {E::Take, P::Cancelled}}},
        {"five Escapes, each answered Nein: five questions",
         {{E::HandRun, P::Handed},
          {E::BeginRun, P::Running},
          {E::Ask, P::Asking},
          {E::AnswerNo, P::Running},
          {E::Ask, P::Asking},
          {E::AnswerNo, P::Running},
          {E::Ask, P::Asking},
          {E::AnswerNo, P::Running},
          {E::Ask, P::Asking},
          {E::AnswerNo, P::Running},
          {E::Ask, P::Asking},
          {E::AnswerNo, P::Running}}},
        {"Yes during a long statement: stopped in the engine, the run returns, the close is free",
         {{E::HandRun, P::Handed},
          {E::BeginRun, P::Running},
          {E::Ask, P::Asking},
          {E::AnswerYes, P::Cancelling},
          {E::ClaimStop, P::Stopping},
          {E::Take, std::nullopt}, // the run waits until the stop is done
          {E::StopDone, P::Cancelling},
          {E::RunReturns, P::Returned},
          {E::EndWork, P::Idle},
          {E::Ask, std::nullopt}}},
        {"no second question while one is open, none while the cancel is on its way",
         {{E::HandRun, P::Handed},
          {E::BeginRun, P::Running},
          {E::Ask, P::Asking},
          {E::Ask, std::nullopt},
          {E::AnswerYes, P::Cancelling},
          {E::Ask, std::nullopt},
          {E::Take, P::Cancelled},
          {E::Ask, std::nullopt},
          {E::ClaimStop, std::nullopt}, // never a statement after the run took its cancel
          {E::AnswerYes, std::nullopt}}},
        {"the run comes to its end while the question is open; the late Yes changes nothing",
         {{E::BeginRun, P::Running}, {E::Ask, P::Asking}, {E::RunReturns, P::Returned}, {E::AnswerYes, std::nullopt}}},
        {"a connect holds the session: no run meanwhile",
         {{E::Connect, P::Connecting},
          {E::HandRun, std::nullopt},
          {E::Ask, std::nullopt},
          {E::EndWork, P::Idle},
          {E::HandRun, P::Handed},
          {E::Connect, std::nullopt},
          {E::EndWork, P::Idle}}},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.what);
        P phase = P::Idle;
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            const auto& [event, expected] = s.steps[i];
            const std::optional<P> next = NextPhase(phase, event);
            EXPECT_EQ(next.has_value(), expected.has_value())
                << "step " << i << ": " << EventName(event) << " in " << PhaseName(phase);
            if (next && expected) {
                EXPECT_EQ(PhaseName(*next), std::string(PhaseName(*expected)))
                    << "step " << i << ": " << EventName(event) << " in " << PhaseName(phase);
            }
            if (next)
                phase = *next;
        }
    }
}

// What the phases mean: the close asks from Finish on, the run looks while a question is open or a
// cancel waits, and the run's own questions count as Cancel once a Yes stands.
TEST(RunPhase, WhatEachPhaseMeans)
{
    struct Row {
        P phase;
        bool atWork, confirmed, attention;
    };
    for (const Row& r : std::vector<Row>{{P::Idle, false, false, false},
                                         {P::Connecting, false, false, false},
                                         {P::Handed, true, false, false},
                                         {P::HandedAsking, true, false, true},
                                         {P::Running, true, false, false},
                                         {P::Asking, true, false, true},
                                         {P::Cancelling, true, true, true},
                                         {P::Stopping, true, true, true},
                                         {P::Cancelled, true, true, false},
                                         {P::Returned, false, false, false}}) {
        SCOPED_TRACE(PhaseName(r.phase));
        EXPECT_EQ(RunAtWork(r.phase), r.atWork);
        EXPECT_EQ(CancelConfirmed(r.phase), r.confirmed);
        EXPECT_EQ(NeedsAttention(r.phase), r.attention);
    }
}

TEST(RunControl, TheLoanAndTheClose)
{
    RunControl control;
    std::optional<SessionLoan> loan = control.Lend(RunControl::Work::Connect);
    ASSERT_TRUE(loan);
    EXPECT_FALSE(control.Lend(RunControl::Work::Run)); // one worker at a time
    EXPECT_EQ(control.AskCancel(), RunControl::Ask::Free); // a connect is no run
    EXPECT_TRUE(control.CloseAfterWork());
    EXPECT_FALSE(control.CloseAfterWork()); // asked once
    SessionLoan moved = std::move(*loan);
    EXPECT_FALSE(loan->Return()); // the moved-from loan hands nothing back
    EXPECT_TRUE(moved.Return()); // the close asked meanwhile
    EXPECT_FALSE(moved.Return());
    EXPECT_EQ(control.Phase(), P::Idle);
    EXPECT_FALSE(control.CloseAsked());

    // A loan that goes out of scope hands the session back too.
    {
        auto run = control.Lend(RunControl::Work::Run);
        EXPECT_TRUE(control.RunAtWork());
        EXPECT_EQ(control.AskCancel(), RunControl::Ask::Ask);
        EXPECT_EQ(control.AskCancel(), RunControl::Ask::Busy);
        EXPECT_TRUE(control.Attention());
        control.CancelQuestionAnswered(false);
        EXPECT_FALSE(control.Attention());
    }
    EXPECT_EQ(control.Phase(), P::Idle);
}

// The console's run holds the session itself; a cancel confirmed from within it is taken once.
TEST(RunControl, ARunWithoutAWorker)
{
    RunControl control;
    {
        const RunControl::RunScope run(control);
        EXPECT_TRUE(control.OnRunThread());
        EXPECT_TRUE(control.SessionLent());
        EXPECT_EQ(control.AskCancel(), RunControl::Ask::Ask);
        control.CancelQuestionAnswered(true);
        EXPECT_TRUE(control.CancelConfirmed());
        EXPECT_EQ(control.AskCancel(), RunControl::Ask::Free); // confirmed: a second close closes
        EXPECT_TRUE(control.TakeCancel());
        EXPECT_FALSE(control.TakeCancel());
        EXPECT_TRUE(control.CancelConfirmed()); // its questions still count as Cancel
        EXPECT_FALSE(control.StopStatementOfCancelledRun());
    }
    EXPECT_FALSE(control.SessionLent());
    EXPECT_FALSE(control.CancelConfirmed());
    EXPECT_EQ(control.AskCancel(), RunControl::Ask::Free);
}

// The statement is stopped outside the lock (the stopper may ask the run control itself), and the
// run cannot take its cancel while the stop is under way: it waits, then takes it.
TEST(RunControl, TheStopIsDoneOutsideTheLockAndTheTakeWaitsForIt)
{
    RunControl control;
    auto loan = control.Lend(RunControl::Work::Run);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> inStopper;
    std::atomic<bool> leave{false};
    std::atomic<bool> ready{false};
    std::thread run([&] {
        const RunControl::RunScope scope(control);
        control.SetStatementStopper([&] {
            // Another thread may use the run control while the statement is stopped.
            auto phase = std::async(std::launch::async, [&] { return control.Phase(); });
            EXPECT_EQ(phase.wait_for(std::chrono::seconds(5)), std::future_status::ready);
            inStopper.set_value();
            released.wait();
        });
        ready = true;
        while (!leave)
            std::this_thread::yield();
    });
    while (!ready)
        std::this_thread::yield();
    ASSERT_EQ(control.AskCancel(), RunControl::Ask::Ask);
    control.CancelQuestionAnswered(true);
    std::thread window([&] { EXPECT_TRUE(control.StopStatementOfCancelledRun()); });
    inStopper.get_future().wait();
    auto taken = std::async(std::launch::async, [&] { return control.TakeCancel(); });
    EXPECT_EQ(taken.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    release.set_value();
    EXPECT_TRUE(taken.get());
    window.join();
    EXPECT_FALSE(control.StopStatementOfCancelledRun()); // taken: nothing is stopped any more
    leave = true;
    run.join();
    EXPECT_TRUE(loan->Return() == false);
    EXPECT_EQ(control.Phase(), P::Idle);
}

} // namespace
} // namespace rv
