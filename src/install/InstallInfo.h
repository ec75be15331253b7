#pragma once
// install/ — where the installation is: the registry file, the wizard's settings, the installation
// lookup and the location frame of the location page. Built on package/ (profile files), db/ and
// support/.
#include "install/Registry.h"

#include <cstdint>
#include <string>

namespace rv {

// Which product is installed, by the number the log and the settings know it by: it decides where
// the settings file lies and how it names the database.
enum class InstallMode : int32_t {
    None = 0, // no installation: the location page asks for the database
    RavendixPro = 4, // dbcfg.ini; PATH names the database (a file, or its path on the server)
    Ravendix = 5, // rv.ini; a local database is rv.fdb in DBFolder, on a server the alias "rv"
};

// Where the installation on this computer keeps its settings, and how its database is reached.
struct TInstallInfo {
    bool Found = false;
    InstallMode Mode = InstallMode::None;
    bool Local = false;
    std::string InstallDir;
    std::string SystemDir;
    std::string SettingsFile;
};

// What the lookup needs of the platform besides the registry.
struct InstallEnvironment {
    const Registry& registry;
    std::string installerId; // the installer's application identifier, a GUID in braces
    std::string commonAppData; // the computer's common application data folder
};

// Fills info from the installer's uninstall entry and the product key; false when the uninstall
// entry is missing (info then keeps everything but Found). Registry read errors pass on.
bool GetInstallInfo(TInstallInfo& info, const InstallEnvironment& env);
std::string GetSystemFolder(InstallMode mode, const std::string& installDir, const std::string& commonAppData);
std::string GetSettingsFileName(InstallMode mode, const std::string& systemDir);

} // namespace rv
