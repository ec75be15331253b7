#include "install/Settings.h"

#include "support/ResourceStrings.h"

#include "package/IniProfile.h"
#include "support/Errors.h"
#include "support/PathMap.h"

#include <strings.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <utility>
#include <system_error>

namespace rv {

namespace {

// A key that is no key, or a RequireSeal that means nothing, is an error: the seal is a matter of
// security, and a silent default would turn it off.
SealPolicy readSealPolicy(const IniProfile& ini, const std::string& fileName)
{
    SealPolicy policy;
    const std::string keys = ini.ReadString("Package", "TrustedKeys");
    try {
        policy.trustedKeys = ParseMinisignKeys(keys);
    } catch (const std::invalid_argument& e) {
        throw EFileError(str::Format(str::BadTrustedKey, fileName, e.what()));
    }
    const std::string require = ini.ReadString("Package", "RequireSeal", policy.trustedKeys.empty() ? "no" : "yes");
    bool known = false;
    for (const auto& [word, value] : {std::pair{"yes", true},
                                      {"no", false},
                                      {"ja", true},
                                      {"nein", false},
                                      {"true", true},
                                      {"false", false},
                                      {"1", true},
                                      {"0", false}})
        if (::strcasecmp(require.c_str(), word) == 0) {
            policy.requireSeal = value;
            known = true;
        }
    if (!known)
        throw EFileError(str::Format(str::BadPackageSetting, fileName, "RequireSeal", require));
    return policy;
}

} // namespace

WizardSettings ReadSettingsFile(const std::string& fileName)
{
    const IniProfile ini(fileName, TextTarget::Utf8);
    WizardSettings s;
    s.FileName = fileName;
    s.RegistryFile = ini.ReadString("Installation", "RegistryFile", s.RegistryFile);
    s.CommonAppData = ini.ReadString("Installation", "CommonAppData", s.CommonAppData);
    s.InstallerId = ini.ReadString("Installation", "InstallerId");
    s.UserName = ini.ReadString("Login", "UserName");
    s.Password = ini.ReadString("Login", "Password");
    s.Hotline = ini.ReadString("Support", "Hotline");
    s.LockTimeout = ini.ReadInteger("Database", "LockTimeout", s.LockTimeout);
    s.ConnectTimeout = ini.ReadInteger("Database", "ConnectTimeout", s.ConnectTimeout);
    if (s.ConnectTimeout < 0)
        throw EFileError(str::Format(str::BadSetting, fileName, "ConnectTimeout", std::to_string(s.ConnectTimeout)));
    // The wire encryption is a matter of security: a value that means nothing is an error, not a
    // silent default.
    // An empty value, as the example file's "WireCrypt=" leaves it, is the default.
    std::string wireCrypt = ini.ReadString("Database", "WireCrypt", s.WireCrypt);
    if (wireCrypt.empty())
        wireCrypt = s.WireCrypt;
    bool known = false;
    for (const char* value : {"Required", "Enabled", "Disabled"})
        if (::strcasecmp(wireCrypt.c_str(), value) == 0) {
            s.WireCrypt = value;
            known = true;
        }
    if (!known)
        throw EFileError(str::Format(str::BadSetting, fileName, "WireCrypt", wireCrypt));
    auto separator = [&](const char* key, char fallback) {
        const std::string text = ini.ReadString("Import", key, std::string(1, fallback));
        return text.empty() ? '\0' : text[0];
    };
    s.DecimalSeparator = separator("DecimalSeparator", s.DecimalSeparator);
    s.ThousandsSeparator = separator("ThousandsSeparator", s.ThousandsSeparator);
    s.LogFile = ini.ReadString("Log", "File");
    s.BackupFolder = ini.ReadString("Backup", "Folder");
    s.BackupKeep = ini.ReadInteger("Backup", "Keep", s.BackupKeep);
    s.Seal = readSealPolicy(ini, fileName);
    struct stat st;
    if (!s.Password.empty() && ::stat(MapPath(fileName).c_str(), &st) == 0 && (st.st_mode & S_IROTH) != 0) {
        s.Password.clear();
        s.PasswordRefused = str::Format(str::PasswordFileTooOpen, fileName);
    }
    return s;
}

void ApplyConnectionSettings(Connection& connection, const WizardSettings& settings)
{
    connection.Username = settings.UserName;
    connection.Password = settings.Password;
    connection.LockTimeout = settings.LockTimeout;
    connection.ConnectTimeout = settings.ConnectTimeout;
    connection.WireCrypt = settings.WireCrypt;
}

WizardSettings LoadSettings(const std::string& explicitFile, const std::string& programDir)
{
    if (!explicitFile.empty()) {
        if (!FileExists(explicitFile))
            throw EFileError(str::Format(str::SettingsFileMissing, explicitFile));
        return ReadSettingsFile(explicitFile);
    }
    // Whatever stands at a candidate's place is read: one that cannot be read (a folder, no
    // permission) is an error, not a silent fall back to the defaults or to the next file.
    for (const std::string& candidate : {programDir + "rvimport.conf", std::string("/etc/ravendix/rvimport.conf")}) {
        std::error_code ec;
        if (std::filesystem::exists(MapPath(candidate), ec) || ec)
            return ReadSettingsFile(candidate);
    }
    return {};
}

} // namespace rv
