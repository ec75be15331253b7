#pragma once
#include "app/cli/CommandLine.h"

#include <cstdio>
#include <string>

namespace rv {

class TerminationSignals;

// --restore FILE: restores a backup made before an update into the named database and reports the
// data version it holds. Returns the exit status: 0 done, 5 failed (with the state it left), 9
// stopped by a termination signal before it began (nothing was changed), 13 a run holds the
// database.
int RunRestore(const CommandLine& line, const std::string& programDir, std::FILE* out, std::FILE* err,
               TerminationSignals& signals);

} // namespace rv
