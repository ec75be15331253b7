#pragma once
#include "db/Connection.h"
#include "install/InstallInfo.h"

#include <optional>
#include <string>

namespace rv {

// The database the installation's settings file names, read from its section (CONNECT): for
// Ravendix a local rv.fdb in DBFolder or the alias "rv" on the server, for Ravendix Pro the PATH.
ConnectionTarget InstallationTarget(const TInstallInfo& installation, const std::string& section);

// The database the installation on this computer names (the registry and its settings file);
// nullopt without an installation. Connects to nothing.
struct WizardSettings;
std::optional<ConnectionTarget> InstalledDatabase(const WizardSettings& settings);

// The database named on the command line: --server HOST with --database PATH on that server (the
// alias "rv" without it), or the local FILE of --database.
ConnectionTarget NamedDatabase(const std::optional<std::string>& server, const std::optional<std::string>& database);

} // namespace rv
