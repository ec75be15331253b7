#pragma once
#include "support/ImportState.h"

namespace rv {

// What start-up came to: connected (the gate then may have entered a final state such as
// isUpToDate), or why not. Every way but Connected has changed nothing.
enum class StartOutcome {
    Connected,
    NoPackage,          // the package file is missing; the message was shown
    NoInstallation,     // no installation found, and no database named
    NoConnection,       // the database could not be opened; the error was shown
    GateFailedPackage,  // connected, but the package could not be read
    GateFailedDatabase, // connected, but the database's configuration could not be read
    RunGuardHeld,       // another run is at work on the database
};

// How a run ended: its final state, and whether it was the backup before the first change that
// failed (then nothing was changed).
struct RunOutcome {
    TImportState state = TImportState::isNone;
    bool backupFailed = false;
};

} // namespace rv
