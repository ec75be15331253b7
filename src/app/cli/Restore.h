#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace rv {

class TerminationSignals;

// rvimport --restore FILE (--database FILE | --server HOST [--database PATH]) [--replace]
//          [--settings FILE]
bool IsRestore(const std::vector<std::string>& args);

// Restores a backup made before an update into the named database through the engine's service
// manager, and reports the data version it holds. Returns the exit status: 0 done, 2 usage,
// 5 failed (with the state it left), 9 stopped by a termination signal before it began (nothing
// was changed), 13 a run holds the database.
int RunRestore(const std::vector<std::string>& args, const std::string& programDir, std::FILE* out, std::FILE* err,
               TerminationSignals& signals);

} // namespace rv
