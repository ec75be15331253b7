#pragma once
#include "app/cli/CommandLine.h"

#include <cstdio>
#include <string>

namespace rv {

class TerminationSignals;

// --check: the version gate only, nothing changes; 0 up to date, 1 updates pending, the state's
// status for a database the package cannot update, 13 while a run holds the database.
int RunCheck(const UnattendedOptions& options, const std::string& programDir, std::FILE* out, std::FILE* err,
             TerminationSignals& termination);

} // namespace rv
