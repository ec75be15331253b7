#pragma once
#include "app/cli/CommandLine.h"
#include "maintenance/ScratchCopy.h" // ScratchNameFor

#include <cstdio>
#include <string>
#include <vector>

namespace rv {

class TerminationSignals;

// The whole update tried on a scratch copy of the database: a backup through the engine's service
// manager that changes nothing of the database, restored into the scratch copy, the unattended run
// on the copy, then the copy is dropped. Returns the exit status the real run would have (and 5
// when the copy cannot be made, 13 while a run holds the database or another rehearsal its copy).
int RunRehearsal(const UnattendedOptions& options, const RehearseOptions& rehearse, const std::string& programDir,
                 std::FILE* out, std::FILE* err, TerminationSignals& termination);

} // namespace rv
