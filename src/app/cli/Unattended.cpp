/*
 * Runs the updates without a window by giving ConsoleRun::RunMode its steps: a status from Start
 * ends the run early, otherwise Update's result goes through End and then to Close.
 */
#include "app/cli/Unattended.h"

#include "app/cli/ConsoleRun.h"
#include "support/ResourceStrings.h"

namespace rv {

int RunUnattended(const UnattendedOptions& options, const std::string& programDir, std::FILE* out, std::FILE* err,
                  TerminationSignals& signals)
{
    return ConsoleRun::RunMode(options, programDir, out, err, signals, RunKind::Unattended, [](ConsoleRun& run) {
        if (const std::optional<int> status = run.Start())
            return run.End(*status);
        const int status = run.End(run.Update());
        run.Close(status);
        return status;
    });
}

} // namespace rv
