#pragma once
#include "app/wizard/Outcome.h"
#include "app/wizard/TMainFrm.h"
#include "app/wizard/TerminationSignals.h"
#include "app/cli/CommandLine.h"
#include "app/wizard/ExitStatus.h"
#include "app/cli/ConsoleView.h"
#include "app/cli/EventStream.h"
#include "changes/TableDigest.h"
#include "support/FileHandle.h"
#include "support/Json.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rv {

// What a console run needs before it starts: its settings and its event stream.
struct ConsolePrepared {
    WizardSettings settings;
    std::unique_ptr<EventStream> events; // none without --events
};

// One run of the wizard without a window (the unattended mode, --check, a rehearsal): the console
// view and the controller with its run log, the termination signal's way into both, and the end
// every mode shares: the log's end line, the exit status and --json's object.
class ConsoleRun {
public:
    // `kind` names the run in the log's first line and in the JSON object.
    ConsoleRun(const UnattendedOptions& options, ConsolePrepared prepared, const std::string& packageDir,
               std::FILE* out, std::FILE* err, TerminationSignals& termination, RunKind kind);
    ~ConsoleRun();
    ConsoleRun(const ConsoleRun&) = delete;
    ConsoleRun& operator=(const ConsoleRun&) = delete;

    // The settings of a console run (the named file, or the program's own; --backup over [Backup]
    // Folder) and its --events stream; nullopt when either cannot be had (the message was printed,
    // and under --json an object with the cause).
    static std::optional<ConsolePrepared> Prepare(const UnattendedOptions& options, const std::string& programDir,
                                                  std::FILE* out, std::FILE* err);
    // The package folder: --package, else the program's own.
    static std::string PackageFolder(const UnattendedOptions& options, const std::string& programDir)
    {
        return options.packageDir.empty() ? programDir : options.packageDir;
    }

    // A console mode from its options: the settings (exit 2 when they cannot be read), the run, and
    // what the mode does with it, which returns the exit status.
    static int RunMode(const UnattendedOptions& options, const std::string& programDir, std::FILE* out, std::FILE* err,
                       TerminationSignals& termination, RunKind kind, const std::function<int(ConsoleRun&)>& mode);

    TMainFrm& Frm() { return frm_; }
    // Where the text for the person goes: the output, the error output under --json, nowhere under --quiet.
    std::FILE* Human() const { return human_; }
    std::FILE* Err() const { return err_; }

    // Connects and runs the version gate. nullopt: connected; otherwise the exit status with which
    // the run ends (the message was printed).
    std::optional<int> Start();
    // The update through to its final page; the exit status.
    int Update();
    // How the run came out so far; a mode of its own (the rehearsal) adds to it before End.
    RunOutcome& Outcome() { return outcome_; }
    // The event stream's start, where it comes before the connect (a rehearsal, before its copy).
    void StartEvents();
    // A step of the mode's own for the event stream (the rehearsal's copy).
    void Report(const RunEvent& event) { view_.Report(event); }
    // Why the run failed, or a warning, after the wizard's part: logged and in the outcome.
    void SetCause(const std::string& cause);
    void Warn(const std::string& text);
    // The end of a run, made from the outcome: the log's end line, the JSON object (with `more`
    // keys of the mode's own).
    int End(int status, const std::function<void(JsonWriter&)>& more = {});
    // The final page (on the error output under --quiet when the run did not succeed), then the
    // database is closed.
    void Close(int status);

private:
    std::string json(const RunOutcome& outcome, int status, const std::function<void(JsonWriter&)>& more) const;
    // The machine's end of a run: --json's object on the standard output, and the event stream's end
    // with the same object.
    void writeEnd(const RunOutcome& outcome, int status, const std::function<void(JsonWriter&)>& more);
    // The end a termination signal forces while the client library attaches: the log's end, the
    // final page, --json's object and the event stream's end, from the signal watcher's thread.
    [[noreturn]] void endWhileAttaching();
    void printFinalPage(const RunOutcome& outcome, std::FILE* to);
    // The change report: a rehearsal always makes it, the unattended run when asked to.
    bool reportsChanges() const;
    std::optional<DatabaseDigest> readDigest();
    void reportChanges(const DatabaseDigest& before);

    UnattendedOptions options_;
    RunKind kind_;
    RunOutcome outcome_;
    std::FILE* out_;
    std::FILE* err_;
    FilePtr nowhere_;
    std::FILE* human_;
    std::string packageDir_;
    ConsoleView view_;
    std::unique_ptr<EventStream> events_;
    std::string hotline_; // the settings' number, for the final page
    TMainFrm frm_;
    TerminationSignals& signals_;
    std::optional<TerminationSignals::StopWhile> stopper_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    GateReading atStart_; // what the gate read at the start, before the run changed anything
    std::vector<ScriptStatements> scripts_; // each update.sql's statements as the run reports them
};

// --json's object for a run that never began (a usage error, settings that cannot be read): status 2
// and the cause, in the shape of every run's object.
std::string UsageJson(const std::string& cause);

// The outcome's part of --json's object: "status", "state", "applied" (the data versions written),
// "files" (each data file loaded: version, file, lines, seconds), "cause", "warnings", "log",
// "backup".
void WriteOutcome(JsonWriter& j, const RunOutcome& outcome, int status);

} // namespace rv
