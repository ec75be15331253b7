#include "app/cli/Unattended.h"

#include "app/cli/ConsoleRun.h"
#include "support/ResourceStrings.h"

namespace rv {

int RunUnattended(const UnattendedOptions& options, const std::string& programDir, std::FILE* out, std::FILE* err,
                  TerminationSignals& signals)
{
    const std::optional<WizardSettings> settings = ConsoleRun::Settings(options, programDir, err);
    if (!settings)
        return kExitUsage;
    ConsoleRun run(options, *settings, ConsoleRun::PackageFolder(options, programDir), out, err, signals,
                   RunKind::Unattended);
    if (const std::optional<int> status = run.Start())
        return run.End(*status);
    const int status = run.End(run.Update());
    run.Close(status);
    return status;
}

} // namespace rv
