#pragma once
#include <optional>

namespace rv {

// Where the run stands between the window's thread, the worker and the signal watcher: who holds
// the session, whether a run is at work, and how far its cancel has come. The legal moves are the
// table of NextPhase and nothing else; the run control keeps the phase and makes every move.
enum class RunPhase {
    Idle, // no worker holds the session, no run is at work
    Connecting, // a worker connects
    Handed, // Finish handed the run to a worker that has not begun it
    HandedAsking, // ... and the cancel question is open
    Running, // the run is at work
    Asking, // ... and the cancel question is open: the run pauses at its next check point
    Cancelling, // a cancel was confirmed; the run takes it at its next check point
    Stopping, // ... and the window stops the run's statement in the engine meanwhile
    Cancelled, // the run took the cancel and unwinds; nothing of it is stopped in the engine any more
    Returned // the run returned; its worker holds the session until it has been joined
};

enum class PhaseEvent {
    Connect, // a worker takes the session to connect
    HandRun, // Finish hands the run to a worker
    BeginRun, // the run's thread begins it (where no worker was handed it: the console)
    Ask, // the cancel question opens
    AnswerNo,
    AnswerYes,
    ClaimStop, // the window is about to stop the run's statement in the engine
    StopDone, // ... and has done it
    Take, // the run takes the confirmed cancel at a check point
    RunReturns, // the run's thread left the run
    EndWork // the session is back on the window's thread
};

// The phase after `event`; nothing where the event has no meaning in `phase` (a second question
// while one is open, a stop after the run took its cancel, a Yes after the run returned): the
// caller then leaves everything as it is.
std::optional<RunPhase> NextPhase(RunPhase phase, PhaseEvent event);

const char* PhaseName(RunPhase phase);
const char* EventName(PhaseEvent event);

// What the phases mean to the rest of the program.
bool RunAtWork(RunPhase phase); // from Finish to the run's return
bool CancelConfirmed(RunPhase phase); // a Yes stands: the run's own questions count as Cancel
bool NeedsAttention(RunPhase phase); // the run looks at its next check point

} // namespace rv
