#include "app/wizard/WizardLog.h"

#include "support/PathMap.h"
#include "support/ResourceStrings.h"
#include "support/VersionInfo.h"

namespace rv {

std::string WizardLog::OpenFor(const std::string& file, std::FILE* fallback, RunKind kind)
{
    const std::string chosen = !file.empty() ? file
        : !settings_.LogFile.empty()         ? settings_.LogFile
                                             : RunLog::DefaultFile();
    Open(chosen, fallback);
    // A check that finds nothing wrong leaves one line; its lines are kept back until it ends.
    kind_ = kind;
    if (kind_ == RunKind::Check)
        Hold();
    const TvlVersionInfo info;
    startLine_ = RunLog::StartLine(info.FileVersion, LogWordOf(kind),
                                   str::Format(str::LogPackageFolder, MapPath(packageDir_)));
    Write(startLine_);
    Write(str::Format(str::LogSettings, settings_.FileName.empty() ? str::LogBuiltInSettings : settings_.FileName));
    return Warning();
}

void WizardLog::End(const RunOutcome& outcome, std::optional<int> status)
{
    if (endLogged_.exchange(true))
        return;
    const std::string line = LogEndLine(outcome, status);
    if (kind_ == RunKind::Check) {
        if (status && (*status == 0 || *status == 1)) {
            Summarise(startLine_ + "; " + (CheckSummary ? CheckSummary() : std::string()) + "; " + line);
            return;
        }
        Release(); // something went wrong: every line for the hotline
    }
    // A run that did not come to its end is an error for the log's reader; a cancel was asked for.
    // A window closed before Finish is no failure either.
    const bool closedBeforeRun
        = !status && (outcome.state == TImportState::isIntro || outcome.state == TImportState::isNone);
    const bool ended = outcome.state == TImportState::isFinished || outcome.state == TImportState::isUpToDate
        || (status && *status == 0) || (kind_ == RunKind::Check && status && *status == 1) || closedBeforeRun;
    Write(line,
          ended                                            ? RunLog::Severity::Info
              : outcome.state == TImportState::isCancelled ? RunLog::Severity::Warning
                                                           : RunLog::Severity::Error);
}

} // namespace rv
