/*
 * Looks up the installation in the registry and works out where its settings file lies. The
 * version in the uninstall entry decides the mode, the mode and the install folder give the system
 * folder, and that folder gives the settings file, so the assignments in GetInstallInfo depend on
 * their order. The mode also picks the product key that holds Local.
 */
#include "install/InstallInfo.h"

#include "package/FieldList.h"
#include "package/IniProfile.h"

namespace rv {

namespace {

const char* const kUninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char* const kProductMode5 = "Virelon Software GmbH\\Ravendix";
const char* const kProductMode4 = "Virelon Software GmbH\\Ravendix Pro";
constexpr uint32_t kMode5Version = 0x50000;

} // namespace

bool GetInstallInfo(TInstallInfo& info, const InstallEnvironment& env)
{
    info.Found = false;
    std::string productKey;
    {
        const auto uninstall
            = env.registry.OpenKeyReadOnly(std::string(kUninstallRoot) + "\\" + env.installerId + "_is1");
        if (!uninstall)
            return false;
        info.Found = true;
        info.InstallDir = uninstall->ReadString("InstallLocation");
        const uint32_t major = uninstall->ReadInteger("MajorVersion");
        info.Mode = major >= kMode5Version ? InstallMode::Ravendix : InstallMode::RavendixPro;
        productKey = std::string("Software\\") + (info.Mode == InstallMode::Ravendix ? kProductMode5 : kProductMode4);
        info.SystemDir = GetSystemFolder(info.Mode, info.InstallDir, env.commonAppData);
        info.SettingsFile = GetSettingsFileName(info.Mode, info.SystemDir);
    } // the uninstall key closes here, on the error paths too
    // Without a product key, Local keeps the caller's value, which is false in a fresh
    // TInstallInfo.
    if (const auto product = env.registry.OpenKeyReadOnly(productKey))
        info.Local = product->ReadInteger("Local") == 1;
    return true;
}

std::string GetSystemFolder(InstallMode mode, const std::string& installDir, const std::string& commonAppData)
{
    std::string base = AddBackslash(installDir);
    // The ini file is read only in RavendixPro mode. If UsePrgFolder is 0 there, the install
    // folder is replaced: common data in C:\Data gives C:\Data\Ravendix Pro\System\.
    if (mode == InstallMode::RavendixPro
        && IniProfile(base + "rv_sys.ini").ReadInteger("Install", "UsePrgFolder", 0) == 0)
        base = AddBackslash(commonAppData) + "Ravendix Pro\\";
    return base + "System\\";
}

std::string GetSettingsFileName(InstallMode mode, const std::string& systemDir)
{
    return AddBackslash(systemDir) + (mode == InstallMode::Ravendix ? "rv.ini" : "dbcfg.ini");
}

} // namespace rv
