#pragma once
#include "app/wizard/ExitStatus.h"
#include "db/Connection.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace rv {

// The command line of the unattended mode.
struct UnattendedOptions {
    bool confirmBackup = false;
    bool confirmNoUsers = false;
    bool skipBadFields = false;
    bool help = false;
    bool check = false; // --check: the version gate only, nothing changes
    bool quiet = false; // --quiet: warnings and errors only
    bool json = false;  // --json: one JSON object on the standard output at the end
    std::string packageDir;
    std::string settingsFile;
    std::optional<std::string> database;
    std::optional<std::string> server;
    std::optional<std::string> backupDir; // --backup: overrides [Backup] Folder
    std::string logFile;                  // --log: overrides [Log] File
};


// --validate-package DIR: the check of a package without any database; 0 without errors, 1 with,
// 2 for a usage error or a folder that does not exist.
bool IsPackageCheck(const std::vector<std::string>& args);
int RunPackageCheck(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The program runs without a window: --unattended, --check or --help.
bool IsUnattended(const std::vector<std::string>& args);
// Parses the arguments after the program name; a usage error raises std::invalid_argument.
UnattendedOptions ParseUnattended(const std::vector<std::string>& args);
// The value of the option at args[i], which must follow it and not be an option itself; i moves on
// to it. std::invalid_argument otherwise.
std::string TakeOptionValue(const std::vector<std::string>& args, std::size_t& i);
// An option of every run on the console (the package, settings, database and log, --skip-bad-fields,
// --quiet, --json) at args[i] goes into `options`; false when args[i] is none of them.
bool TakeRunOption(const std::vector<std::string>& args, std::size_t& i, UnattendedOptions& options);
// The database of --server HOST and --database PATH|FILE: PATH on that server (the alias "rv" without
// --database), or the local FILE.
ConnectionTarget TargetOf(const std::optional<std::string>& server, const std::optional<std::string>& database);
const char* UnattendedUsage();
class TerminationSignals;

// Runs the wizard without a window; returns the exit status. A termination signal is a confirmed
// cancel, taken at the next progress point.
int RunUnattended(const UnattendedOptions& options, const std::string& programDir, std::FILE* out, std::FILE* err,
                  TerminationSignals& termination);

} // namespace rv
