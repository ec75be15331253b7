/*
 * Carries out a restore asked for on the command line and turns its outcome into an exit status.
 * The settings are read first, because both the log's file and the connection depend on them; a
 * failure there can reach only the error output. The request then goes to RestoreBackup, which
 * gets two callbacks: one asks for a pending termination signal, the other reports progress.
 * Messages from then on pass through one lambda, so that console and log get the same text.
 */
#include "app/cli/Restore.h"

#include "app/wizard/ExitStatus.h"
#include "app/wizard/TerminationSignals.h"
#include "install/InstallTarget.h"
#include "install/Settings.h"
#include "maintenance/RestoreJob.h"
#include "support/ResourceStrings.h"
#include "support/RunLog.h"
#include "support/VersionInfo.h"

namespace rv {

namespace {

int exitStatusOf(const RestoreOutcome& outcome)
{
    switch (outcome.kind) {
    case RestoreOutcome::Kind::Done: return 0;
    case RestoreOutcome::Kind::Cancelled: return kExitCancelled;
    case RestoreOutcome::Kind::RunGuardHeld: return kExitRunGuard;
    case RestoreOutcome::Kind::Failed: break;
    }
    // Failed leaves the switch and ends here, as would a kind the switch does not list, so no
    // unknown outcome can pass for success.
    return kExitBackupFailed;
}

} // namespace

int RunRestore(const CommandLine& line, const std::string& programDir, std::FILE* out, std::FILE* err,
               TerminationSignals& signals)
{
    WizardSettings settings;
    try {
        settings = LoadSettings(line.run.settingsFile, programDir + "/");
    } catch (const std::exception& e) {
        std::fprintf(err, "%s\n", e.what());
        return kExitUsage;
    }
    RunLog log;
    log.Open(!settings.LogFile.empty() ? settings.LogFile : RunLog::DefaultFile(), err);
    if (!log.Warning().empty())
        std::fprintf(err, "%s\n", log.Warning().c_str());
    // What the person reads is what the log keeps.
    auto say = [&](std::FILE* to, const std::string& text) {
        std::fprintf(to, "%s\n", text.c_str());
        std::fflush(to);
        log.Write(text, to == err ? RunLog::Severity::Error : RunLog::Severity::Info);
    };
    const RestoreRequest request{line.restore.backupFile, NamedDatabase(line.run.server, line.run.database),
                                 line.restore.replace};
    Connection target;
    ApplyConnectionSettings(target, settings);
    target.SetTarget(request.database);
    log.Write(RunLog::StartLine(TvlVersionInfo().FileVersion, str::ModeRestore,
                                str::Format(str::LogRestoreSubject, request.backupFile, target.ConnectionString())));
    say(out, str::Format(str::RestoreRunning, request.backupFile, target.ConnectionString()));
    const RestoreOutcome outcome = RestoreBackup(
        request, target, [&] { return signals.Take(); }, [&](const std::string& text) { say(out, text); });
    // Changes only what is said: the status below follows outcome.kind alone, so a restore that
    // was finished in spite of the signal still returns 0.
    if (outcome.stopCameTooLate)
        say(out, str::RestoreCancelTooLate);
    // Done alone goes to the normal output; a cancelled restore is told on the error output and
    // therefore logged with error severity.
    say(outcome.kind == RestoreOutcome::Kind::Done ? out : err, outcome.message);
    const int status = exitStatusOf(outcome);
    log.Write(str::Format(str::LogRestoreEnd, std::to_string(status)),
              status == 0 ? RunLog::Severity::Info : RunLog::Severity::Error);
    return status;
}

} // namespace rv
