#include "app/cli/Check.h"

#include "app/cli/ConsoleRun.h"
#include "support/ResourceStrings.h"

namespace rv {

namespace {

// What the version gate found, and whether anything is pending (1) or not (0); a database the
// package cannot update has the state's status.
int reportCheck(TMainFrm& frm, std::FILE* out)
{
    const RunOutcome outcome = frm.Outcome();
    const GateReading& gate = outcome.gate;
    std::fprintf(out, "%s\n",
                 str::Format(str::CheckStructure, std::to_string(gate.structureVersion),
                             std::to_string(gate.packageStructureVersion))
                     .c_str());
    if (outcome.state == TImportState::isDbOutdated || outcome.state == TImportState::isDataTooOld)
        return static_cast<int>(outcome.state);
    std::fprintf(out, "%s\n", str::Format(str::CheckData, std::to_string(gate.dataVersion), gate.edition).c_str());
    // The pending versions were listed as the gate found them, as the update-info page lists them.
    if (gate.reconcilePending)
        std::fprintf(out, "%s\n", str::CheckReconcilePending);
    const bool pending = !gate.pending.empty() || gate.reconcilePending;
    std::fprintf(out, "%s\n", pending ? str::CheckPending : str::CheckUpToDate);
    if (!outcome.logFile.empty()) // where the check left its line
        std::fprintf(out, "%s\n", str::Format(str::LogNamed, outcome.logFile).c_str());
    return pending ? 1 : 0;
}

} // namespace

int RunCheck(const UnattendedOptions& options, const std::string& programDir, std::FILE* out, std::FILE* err,
             TerminationSignals& signals)
{
    return ConsoleRun::RunMode(options, programDir, out, err, signals, RunKind::Check, [](ConsoleRun& run) {
        if (const std::optional<int> status = run.Start())
            return run.End(*status);
        return run.End(reportCheck(run.Frm(), run.Human()));
    });
}

} // namespace rv
