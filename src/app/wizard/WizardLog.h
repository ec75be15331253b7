#pragma once
#include "app/wizard/Outcome.h"
#include "install/Settings.h"
#include "support/RunLog.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace rv {

// The run log as a start of the wizard keeps it: where it goes (the file given, else the
// settings' [Log] File, else the default place), its first lines, a check's lines kept back until
// the check has ended, and the one end line.
//
// Thread contract: the RunLog members and End from any thread (End once, whoever comes first: the
// window's close, the console's end, the signal watcher's end); OpenFor before the start.
class WizardLog : public RunLog {
public:
    WizardLog(const WizardSettings& settings, const std::string& packageDir)
        : settings_(settings), packageDir_(packageDir)
    {
    }

    // Opens the log and writes its first lines; `kind` is named in the first one (Fenster,
    // unbeaufsichtigt, Prüfung, Probelauf). Returns a warning for the person when the log goes to
    // `fallback`.
    std::string OpenFor(const std::string& file, std::FILE* fallback, RunKind kind);
    // The end line: the outcome's final state, and the exit status where there is one. Written
    // once. A check that went well leaves one line: its start, `CheckSummary` and the end.
    void End(const RunOutcome& outcome, std::optional<int> status = std::nullopt);
    RunKind Kind() const { return kind_; }
    // What a check found, for its one line: set by the controller.
    std::function<std::string()> CheckSummary;

private:
    const WizardSettings& settings_;
    const std::string& packageDir_;
    RunKind kind_ = RunKind::Window;
    std::string startLine_; // the log's first line of this start
    std::atomic<bool> endLogged_{false};
};

} // namespace rv
