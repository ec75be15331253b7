/*
 * Turns what is known about a run into the forms in which it is reported: a title and closing
 * text, the log's last line, names for the kind of run, and the exit status. The functions keep no
 * state and work from their arguments alone, so they need no order of calls. A new TImportState
 * needs a look at each switch over it here, because their defaults take it without complaint.
 */
#include "app/wizard/Outcome.h"

#include "package/VersionGate.h"

#include <csignal>

#include "app/wizard/ExitStatus.h"
#include "support/ResourceStrings.h"

namespace rv {

// Copies the gate's findings into a plain value; the data version comes from the caller, not from
// the gate.
GateReading ReadingOf(const VersionGate& gate, int32_t dataVersion)
{
    GateReading read;
    read.read = true;
    read.structureVersion = gate.StructureVersion();
    read.packageStructureVersion = gate.PackageStructureVersion();
    read.minimumDataVersion = gate.Package().MinimumDataVersion();
    read.dataVersion = dataVersion;
    read.edition = gate.FEdition();
    // An entry without a number still counts as pending, as 0, so the list keeps the gate's length
    // and order.
    for (const VersionEntry& entry : gate.FVersionList())
        read.pending.push_back(entry.number.ValueOr(0));
    read.reconcilePending = gate.ReconcilePending();
    return read;
}

// Without a default, a compiler that checks enum switches can point out a kind left out here; a
// value outside the cases gives an empty string, not null.
const char* LogWordOf(RunKind kind)
{
    switch (kind) {
    case RunKind::Window: return str::ModeWindow;
    case RunKind::Unattended: return str::ModeUnattended;
    case RunKind::Check: return str::ModeCheck;
    case RunKind::Rehearsal: return str::ModeRehearsal;
    }
    return "";
}

// The names are literals here, apart from the str constants of LogWordOf, so rewording the log
// does not change them.
const char* JsonNameOf(RunKind kind)
{
    switch (kind) {
    case RunKind::Window: return "window";
    case RunKind::Unattended: return "unattended";
    case RunKind::Check: return "check";
    case RunKind::Rehearsal: return "rehearsal";
    }
    return "";
}

const char* FinalTitleOf(TImportState state)
{
    switch (state) {
    case TImportState::isFinished: return str::TitleFinished;
    case TImportState::isUpToDate: return str::TitleInformation;
    case TImportState::isCancelled: return str::TitleCancelled;
    default: return str::TitleError;
    }
}

// Signals without a case keep their number: SIGQUIT, 3 on Linux, becomes "Nr. 3".
std::string SignalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "Nr. " + std::to_string(signal);
    }
}

// Builds the text from a sentence for the state, then optional blocks, each set off by a blank
// line. A state without a case leaves the sentence empty, but warnings and the log file are still
// added.
std::string FinalTextOf(const RunOutcome& outcome, const std::string& hotlineText)
{
    const std::string hotline = " " + hotlineText;
    std::string text;
    switch (outcome.state) {
    case TImportState::isFinished: text = str::MsgFinished; break;
    case TImportState::isFailed: text = str::MsgFailed + hotline; break;
    case TImportState::isUpToDate: text = str::MsgUpToDate; break;
    case TImportState::isDbOutdated: text = str::MsgDbOutdated; break;
    case TImportState::isCancelled:
        // Stopped before the run began (a signal while connecting or checking): the cause says where.
        text = outcome.start == StartOutcome::Stopped && !outcome.cause.empty() ? outcome.cause
            : outcome.signal != 0 ? str::Format(str::MsgCancelledBySignal, SignalName(outcome.signal))
                                  : str::MsgCancelled;
        break;
    case TImportState::isDataTooOld: text = str::MsgDataTooOld + hotline; break;
    case TImportState::isGroupFailed: text = str::MsgGroupFailed; break;
    case TImportState::isScriptFailed: text = str::MsgScriptFailed; break;
    default: break;
    }
    // Only these three states show the cause as a block of its own; a stopped start has already
    // used it as its sentence above.
    const bool failed = outcome.state == TImportState::isFailed || outcome.state == TImportState::isGroupFailed
        || outcome.state == TImportState::isScriptFailed;
    if (failed && !outcome.cause.empty())
        text += std::string("\n\n") + str::CauseHeading + "\n" + outcome.cause;
    if (outcome.state == TImportState::isFinished && !outcome.backupFile.empty())
        text += "\n\n" + str::Format(str::BackupMadeAt, outcome.backupFile);
    // What was said on the way stays in view at the end: a window shows no warning while it works.
    if (!outcome.warnings.empty()) {
        text += std::string("\n\n") + str::WarningsHeading;
        for (const std::string& warning : outcome.warnings)
            text += "\n" + warning;
    }
    if (!outcome.logFile.empty())
        text += "\n\n" + str::Format(outcome.logIncomplete ? str::LogIncomplete : str::LogNamed, outcome.logFile);
    return text;
}

// The status is tested for presence, not value, so an exit status of 0 is written too. Cancelled
// by SIGTERM with status 9, the line reads: state, exit status 9, then "; " and the signal's text.
std::string LogEndLine(const RunOutcome& outcome, std::optional<int> status)
{
    // A window closed before Finish ended nothing: it is said as what it is. (A console mode always
    // has its exit status, also where it stops before a run.)
    const bool neverRan = !status && (outcome.state == TImportState::isIntro || outcome.state == TImportState::isNone);
    std::string line = neverRan ? str::Format(str::LogClosedBeforeRun, StateName(outcome.state))
                                : str::Format(str::LogFinalState, StateName(outcome.state));
    if (status)
        line += str::Format(str::LogExitStatus, std::to_string(*status));
    // After the status, which readers of the log look for right behind the state.
    if (outcome.state == TImportState::isCancelled && outcome.signal != 0)
        line += "; " + str::Format(str::MsgCancelledBySignal, SignalName(outcome.signal));
    return line;
}

// The first matching stage wins: a start that did not reach Connected, then a failed backup, then
// the state. Connected with backupFailed set and state isFailed therefore gives 5, not the number
// of isFailed.
int ExitStatus(const RunOutcome& outcome)
{
    switch (outcome.start) {
    case StartOutcome::NoPackage: return kExitUsage;
    case StartOutcome::NoInstallation:
    case StartOutcome::NoConnection: return kExitNoConnection;
    case StartOutcome::GateFailedPackage: return kExitPackageUnreadable;
    case StartOutcome::GateFailedDatabase: return static_cast<int>(TImportState::isFailed);
    case StartOutcome::RunGuardHeld: return kExitRunGuard;
    case StartOutcome::Stopped: return kExitCancelled;
    case StartOutcome::SealRefused: return kExitSealBroken;
    case StartOutcome::Connected: break;
    }
    if (outcome.backupFailed)
        return kExitBackupFailed;
    switch (outcome.state) {
    case TImportState::isFinished:
    case TImportState::isUpToDate: return 0;
    case TImportState::isNone:
    case TImportState::isIntro:
    case TImportState::isImporting:
    case TImportState::isDbCheck: return static_cast<int>(TImportState::isFailed); // no outcome
    // The remaining states are their own exit status, so renumbering TImportState changes what
    // calling scripts see; isCancelled gives 9, the same as kExitCancelled.
    default: return static_cast<int>(outcome.state);
    }
}

} // namespace rv
