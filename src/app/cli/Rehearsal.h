#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace rv {

class TerminationSignals;

// rvimport --rehearse [--package DIR] [--settings FILE] [--database FILE | --server HOST
//          [--database PATH]] [--scratch PATH] [--skip-bad-fields] [--log FILE] [--quiet] [--json]
bool IsRehearsal(const std::vector<std::string>& args);

// The scratch copy of a database: "<name>.rehearsal.fdb" beside it (a ".fdb" of the name gives way
// to it), one fixed name per database, so that a copy a killed rehearsal left is found again.
std::string ScratchNameFor(const std::string& database);

// The whole update tried on a scratch copy of the database: a backup through the engine's service
// manager that changes nothing of the database, restored into the scratch copy, the unattended run
// on the copy, then the copy is dropped. Returns the exit status the real run would have (and 5
// when the copy cannot be made, 13 while a run holds the database or another rehearsal its copy).
int RunRehearsal(const std::vector<std::string>& args, const std::string& programDir, std::FILE* out, std::FILE* err,
                 TerminationSignals& termination);

} // namespace rv
