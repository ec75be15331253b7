#pragma once
#include "app/wizard/Outcome.h"
#include "app/wizard/TMainFrm.h"
#include "app/wizard/TerminationSignals.h"
#include "app/cli/Unattended.h"
#include "app/cli/ConsoleView.h"
#include "support/FileHandle.h"
#include "support/Json.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rv {

// One run of the wizard without a window (the unattended mode, --check, a rehearsal): the console
// view and the controller with its run log, the termination signal's way into both, and the end
// every mode shares: the log's end line, the exit status and --json's object.
class ConsoleRun {
public:
    // `mode` names the run in the log's first line; `jsonMode` in the JSON object.
    ConsoleRun(const UnattendedOptions& options, WizardSettings settings, const std::string& packageDir, std::FILE* out,
               std::FILE* err, TerminationSignals& signals, const char* mode, std::string jsonMode);
    ~ConsoleRun();
    ConsoleRun(const ConsoleRun&) = delete;
    ConsoleRun& operator=(const ConsoleRun&) = delete;

    TMainFrm& Frm() { return frm_; }
    // Where the text for the person goes: the output, the error output under --json, nowhere under --quiet.
    std::FILE* Human() const { return human_; }
    std::FILE* Err() const { return err_; }

    // Connects and runs the version gate. nullopt: connected; otherwise the exit status with which
    // the run ends (the message was printed).
    std::optional<int> Start();
    // The update through to its final page; the exit status.
    int Update();
    // The end of a run: the log's end line, the JSON object (with `more` keys of the mode's own).
    int End(int status, const std::function<void(JsonWriter&)>& more = {});
    // The final page (on the error output under --quiet when the run did not succeed), then the
    // database is closed.
    void Close(int status);

private:
    std::string json(int status, const std::function<void(JsonWriter&)>& more);

    UnattendedOptions options_;
    std::string jsonMode_;
    std::FILE* out_;
    std::FILE* err_;
    FilePtr nowhere_;
    std::FILE* human_;
    ConsoleView view_;
    TMainFrm frm_;
    TerminationSignals& signals_;
    std::optional<TerminationSignals::StopWhile> stopper_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    StartOutcome start_ = StartOutcome::NoConnection;
    std::vector<int32_t> pending_;
    int32_t dataVersion_ = 0;
};

// The exit status of a run without a window: what start-up came to, then how the run ended.
int ExitStatus(StartOutcome start, const RunOutcome& end);

} // namespace rv
