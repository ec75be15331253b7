#pragma once
#include "app/cli/CommandLine.h"

#include <cstdio>
#include <string>

namespace rv {

class TerminationSignals;

// --unattended: the wizard without a window, all pending updates through to the final page;
// returns the exit status. A termination signal is a confirmed cancel, taken at the next progress
// point.
int RunUnattended(const UnattendedOptions& options, const std::string& programDir, std::FILE* out, std::FILE* err,
                  TerminationSignals& termination);

} // namespace rv
