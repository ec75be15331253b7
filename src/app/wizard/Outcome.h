#pragma once
#include "import/DataFileLoader.h"
#include "package/SealCheck.h"
#include "support/ChangeReport.h"
#include "support/ImportState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rv {

// What start-up came to: connected (the gate then may have entered a final state such as
// isUpToDate), or why not. Every way but Connected has changed nothing.
enum class StartOutcome {
    Connected,
    NoPackage, // the package file is missing; the message was shown
    NoInstallation, // no installation found, and no database named
    NoConnection, // the database could not be opened; the error was shown
    GateFailedPackage, // connected, but the package could not be read
    GateFailedDatabase, // connected, but the database's configuration could not be read
    RunGuardHeld, // another run is at work on the database
    Stopped, // a termination signal stopped the guard or the version gate
    SealRefused, // connected, but the package's seal does not hold (or is missing where required)
};

// The kind of run, as the run log's first line names it and --json's "mode" says.
enum class RunKind {
    Window,
    Unattended,
    Check,
    Rehearsal
};
const char* LogWordOf(RunKind kind); // the German word of the log (Fenster, unbeaufsichtigt, ...)
const char* JsonNameOf(RunKind kind); // the stable English value of the JSON

// What the version gate read of the database and the package, as the check, the JSON and the
// events report it. `read` is false where start-up did not connect.
struct GateReading {
    bool read = false;
    int32_t structureVersion = 0;
    int32_t packageStructureVersion = 0;
    int32_t minimumDataVersion = 0;
    int32_t dataVersion = 0;
    std::string edition;
    std::vector<int32_t> pending; // the versions the update applies, in order
    bool reconcilePending = false;
};

class VersionGate;
// The gate's reading after a connect, with the database's data version as it stands.
GateReading ReadingOf(const VersionGate& gate, int32_t dataVersion);

// How a start and its run ended, as one value: the exit status, the JSON object, the run log's end
// line and the final page are all made from it.
struct RunOutcome {
    StartOutcome start = StartOutcome::Connected;
    TImportState state = TImportState::isNone;
    bool backupFailed = false; // the backup before the first change failed: nothing was changed
    std::string cause; // why it failed or was refused; empty otherwise
    bool outOfSpace = false; // it failed because a disk was full
    std::vector<std::string> warnings; // said on the way
    std::vector<int32_t> versionsApplied; // the data versions written, in order
    std::vector<LoadedFile> files; // every data file loaded, with its lines and seconds
    std::vector<std::string> timeLines; // the start and end of a finished run
    std::string backupFile; // the backup made before the update
    std::string logFile;
    bool logIncomplete = false; // a line of the log could not be written
    SealReport seal; // the package's seal, as the last check found it
    int signal = 0; // the termination signal the process received, 0 for none
    GateReading gate;
    std::optional<ChangeReport> changes; // what the update changed, where it was asked for
};

// "SIGTERM", "SIGINT", "SIGHUP", or the signal's number.
std::string SignalName(int signal);

// The final page's title for a final state.
const char* FinalTitleOf(TImportState state);

// The final page's text of an outcome: how it ended, its cause, the backup, the warnings and
// where the log is; `hotline` is the settings' number for the person to call.
std::string FinalTextOf(const RunOutcome& outcome, const std::string& hotline);

// The run log's end line of an outcome: its final state, and the exit status where there is one.
std::string LogEndLine(const RunOutcome& outcome, std::optional<int> status);

// The exit status of a run without a window: what start-up came to, then how the run ended.
int ExitStatus(const RunOutcome& outcome);

} // namespace rv
