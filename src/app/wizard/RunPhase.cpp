/*
 * Decides, without any state of its own, which phase follows an event. A run cancelled inside the
 * engine goes from Running by Ask to Asking, by AnswerYes to Cancelling, by ClaimStop to Stopping,
 * by StopDone back to Cancelling, by Take to Cancelled, by RunReturns to Returned and by EndWork
 * to Idle. The predicates at the end group the phases for callers, so a new phase has to be
 * weighed in the table, the names and each predicate.
 */
#include "app/wizard/RunPhase.h"

namespace rv {

std::optional<RunPhase> NextPhase(RunPhase phase, PhaseEvent event)
{
    using P = RunPhase;
    using E = PhaseEvent;
    switch (phase) {
    case P::Idle:
        switch (event) {
        case E::Connect: return P::Connecting;
        case E::HandRun: return P::Handed;
        case E::BeginRun: return P::Running;
        default: return std::nullopt;
        }
    case P::Connecting: return event == E::EndWork ? std::optional(P::Idle) : std::nullopt;
    case P::Handed:
        switch (event) {
        case E::BeginRun: return P::Running;
        case E::Ask: return P::HandedAsking;
        case E::EndWork: return P::Idle; // the worker ended before it began the run
        default: return std::nullopt;
        }
    case P::HandedAsking:
        switch (event) {
        case E::BeginRun: return P::Asking; // it pauses at its first check point
        case E::AnswerNo: return P::Handed;
        case E::AnswerYes: return P::Cancelling;
        case E::EndWork: return P::Idle;
        default: return std::nullopt;
        }
    case P::Running:
        switch (event) {
        case E::Ask: return P::Asking;
        case E::RunReturns: return P::Returned;
        default: return std::nullopt;
        }
    case P::Asking:
        switch (event) {
        case E::AnswerNo: return P::Running;
        case E::AnswerYes: return P::Cancelling;
        case E::RunReturns: return P::Returned; // it came to its end before it looked
        default: return std::nullopt;
        }
    case P::Cancelling:
        switch (event) {
        case E::BeginRun: return P::Cancelling; // confirmed before the worker began: its first check point takes it
        case E::ClaimStop: return P::Stopping;
        case E::Take: return P::Cancelled;
        case E::RunReturns: return P::Returned;
        case E::EndWork: return P::Idle; // the worker never began the run
        default: return std::nullopt;
        }
    // Take and RunReturns are refused while the statement is being stopped, which is why
    // TakeCancel and the end of RunScope wait for StopDone first.
    case P::Stopping: return event == E::StopDone ? std::optional(P::Cancelling) : std::nullopt;
    case P::Cancelled: return event == E::RunReturns ? std::optional(P::Returned) : std::nullopt;
    case P::Returned: return event == E::EndWork ? std::optional(P::Idle) : std::nullopt;
    }
    return std::nullopt;
}

const char* PhaseName(RunPhase phase)
{
    // Indexed by the enum's value, so the order must match RunPhase: Running is 4, and names[4] is
    // "Running".
    static constexpr const char* names[] = {"Idle",   "Connecting", "Handed",   "HandedAsking", "Running",
                                            "Asking", "Cancelling", "Stopping", "Cancelled",    "Returned"};
    return names[static_cast<int>(phase)];
}

const char* EventName(PhaseEvent event)
{
    static constexpr const char* names[] = {"Connect",   "HandRun",  "BeginRun", "Ask",        "AnswerNo", "AnswerYes",
                                            "ClaimStop", "StopDone", "Take",     "RunReturns", "EndWork"};
    return names[static_cast<int>(event)];
}

bool RunAtWork(RunPhase phase)
{
    // Written by exclusion: Handed counts before its worker begins the run, and a phase added
    // later counts too unless it is named here.
    return phase != RunPhase::Idle && phase != RunPhase::Connecting && phase != RunPhase::Returned;
}

bool CancelConfirmed(RunPhase phase)
{
    return phase == RunPhase::Cancelling || phase == RunPhase::Stopping || phase == RunPhase::Cancelled;
}

bool NeedsAttention(RunPhase phase)
{
    // Cancelled is left out, unlike in CancelConfirmed: the run has taken the cancel, so its check
    // points need not look again.
    return phase == RunPhase::HandedAsking || phase == RunPhase::Asking || phase == RunPhase::Cancelling
        || phase == RunPhase::Stopping;
}

} // namespace rv
