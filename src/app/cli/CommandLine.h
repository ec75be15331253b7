#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rv {

// What the program is asked to do: one mode.
enum class ProgramMode {
    Window,
    Unattended,
    Check,
    Rehearse,
    Restore,
    ValidatePackage,
    SealPackage,
    Help,
    Version
};

// The options every run of the wizard on the console shares (the unattended mode, --check,
// --rehearse), and the confirmations of the unattended mode.
struct UnattendedOptions {
    bool confirmBackup = false;
    bool confirmNoUsers = false;
    bool skipBadFields = false;
    bool check = false; // --check: the version gate only, nothing changes
    bool quiet = false; // --quiet: warnings and errors only
    bool json = false; // --json: one JSON object on the standard output at the end
    std::string packageDir;
    std::string settingsFile;
    std::optional<std::string> database;
    std::optional<std::string> server;
    std::optional<std::string> backupDir; // --backup: overrides [Backup] Folder
    std::string logFile; // --log: overrides [Log] File
    // --events: JSON Lines while the run goes, to a file, "-" the error output, or "fd:N".
    std::string events;
    // --report-changes (the unattended run; a rehearsal always reports): the rows the update added,
    // changed and removed in every table.
    bool reportChanges = false;
};

struct RehearseOptions {
    std::optional<std::string> scratch;
    bool logicalCopy = false; // the backup and restore even where a copy of the pages could be made
};

struct RestoreOptions {
    std::string backupFile;
    bool replace = false;
};

// The command line as one typed value.
struct CommandLine {
    ProgramMode mode = ProgramMode::Window;
    UnattendedOptions run; // the console run's options; --restore uses its database, server and settings
    RehearseOptions rehearse;
    RestoreOptions restore;
    std::string packageToValidate; // --validate-package DIR, --seal-package DIR
    std::optional<std::string> sealExpires; // --expires DATE with --seal-package
    bool fixCounts = false; // --fix-counts with --validate-package: the counts written as the files hold them
    std::optional<std::string> windowPackage; // the window's one argument
};

// A command line that cannot be run: the message names the option or argument at fault.
class EUsage : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Parses the arguments after the program's name (getopt_long: --option VALUE and --option=VALUE,
// `--` ends the options, any order). --version and --help win over every mode. EUsage for an
// unknown option, a missing value, two modes at once, an option the mode does not take, or a
// mode's missing confirmation or target.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The one line for a usage error, with the hint where the usage is found.
std::string UsageErrorLine(const EUsage& error);

} // namespace rv
