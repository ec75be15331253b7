#include "app/cli/Check.h"

#include "app/cli/ConsoleRun.h"
#include "support/ResourceStrings.h"

namespace rv {

namespace {

// What the version gate found, and whether anything is pending (1) or not (0); a database the
// package cannot update has the state's status.
int reportCheck(TMainFrm& frm, std::FILE* out)
{
    const VersionGate& gate = frm.Gate();
    std::fprintf(out, "%s\n",
                 str::Format(str::CheckStructure, std::to_string(gate.StructureVersion()),
                             std::to_string(gate.PackageStructureVersion()))
                     .c_str());
    if (frm.State() == TImportState::isDbOutdated || frm.State() == TImportState::isDataTooOld)
        return static_cast<int>(frm.State());
    std::fprintf(out, "%s\n",
                 str::Format(str::CheckData, std::to_string(frm.Session().CurDataVersion()), gate.FEdition()).c_str());
    // The pending versions were listed as the gate found them, as the update-info page lists them.
    if (gate.ReconcilePending())
        std::fprintf(out, "%s\n", str::CheckReconcilePending);
    const bool pending = !gate.FVersionList().empty() || gate.ReconcilePending();
    std::fprintf(out, "%s\n", pending ? str::CheckPending : str::CheckUpToDate);
    if (!frm.Outcome().logFile.empty()) // where the check left its line
        std::fprintf(out, "%s\n", str::Format(str::LogNamed, frm.Outcome().logFile).c_str());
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
