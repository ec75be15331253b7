/*
 * Turns the installation's settings, or a server and database given by name, into a
 * ConnectionTarget. InstalledDatabase loads the registry file, lets GetInstallInfo fill the
 * installation data and passes it to InstallationTarget, which reads the settings file.
 */
#include "install/InstallTarget.h"

#include "install/RegFile.h"
#include "install/Settings.h"
#include "package/FieldList.h"
#include "package/IniProfile.h"

namespace rv {

ConnectionTarget InstallationTarget(const TInstallInfo& installation, const std::string& section)
{
    const IniProfile ini(installation.SettingsFile);
    const bool ravendix = installation.Mode == InstallMode::Ravendix;
    if (installation.Local)
        return ConnectionTarget::Local(ravendix ? AddBackslash(ini.ReadString(section, "DBFolder")) + "rv.fdb"
                                                : ini.ReadString(section, "PATH"));
    return ConnectionTarget::Remote(ini.ReadString(section, "Server"),
                                    installation.Mode == InstallMode::RavendixPro ? ini.ReadString(section, "PATH")
                                                                                  : "rv");
}

std::optional<ConnectionTarget> InstalledDatabase(const WizardSettings& settings)
{
    TInstallInfo installation;
    const RegFile registry(settings.RegistryFile);
    // A registry file that does not exist loads as one without keys, so it also ends in nullopt;
    // one that is unreadable or malformed throws from the RegFile constructor instead.
    if (!GetInstallInfo(installation, {registry, settings.InstallerId, settings.CommonAppData}))
        return std::nullopt;
    return InstallationTarget(installation, "CONNECT");
}

ConnectionTarget NamedDatabase(const std::optional<std::string>& server, const std::optional<std::string>& database)
{
    return server ? ConnectionTarget::Remote(*server, database.value_or("rv"))
                  : ConnectionTarget::Local(database.value_or("rv"));
}

} // namespace rv
