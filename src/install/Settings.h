#pragma once
#include "db/Connection.h"
#include "package/SealCheck.h"

#include <string>

namespace rv {

// The wizard's own settings (rvimport.conf): the places, logins and limits a dealer may set.
struct WizardSettings {
    std::string RegistryFile = "/etc/ravendix/hklm.reg";
    std::string CommonAppData = "/var/lib";
    std::string InstallerId;
    std::string UserName;
    std::string Password; // never printed, logged or shown
    std::string Hotline;
    int LockTimeout = 60; // seconds a statement waits for a row another connection holds
    int ConnectTimeout = 30; // [Database] ConnectTimeout: seconds a connect to a server may take
    std::string WireCrypt = "Enabled"; // [Database] WireCrypt: Required, Enabled or Disabled
    char DecimalSeparator = ','; // of numbers in data files; the German convention of the packages
    char ThousandsSeparator = '.'; // '\0': none
    std::string BackupFolder; // [Backup] Folder: where the backup before an update goes; empty: none
    int BackupKeep = 3; // [Backup] Keep: backups of the database kept after an update; 0: all
    std::string LogFile; // [Log] File: the run log; empty: the default place
    // [Package] TrustedKeys (minisign public keys, by comma or blank) and RequireSeal (yes or no;
    // yes when keys are set): the keys a package's seal must be signed with.
    SealPolicy Seal;
    std::string FileName; // where the settings came from; empty for the built-in defaults
    // Why the file's password is not used (a file everybody can read); empty when nothing was refused.
    std::string PasswordRefused;
};

// Looks the settings file up: the given file, else "rvimport.conf" in the program's own folder, else
// /etc/ravendix/rvimport.conf, else the built-in defaults. Never the package's folder (unless it is
// the program's own): a package must not choose the login or the database. An explicitly given file
// that does not exist, and any file found that cannot be read, raise EFileError.
WizardSettings LoadSettings(const std::string& explicitFile, const std::string& programDir);
// The login, the waits and the wire encryption of the settings, on a connection (the wizard's own,
// or the target of a restore).
void ApplyConnectionSettings(Connection& connection, const WizardSettings& settings);

// A password in a file that everybody may read is not used (PasswordRefused says why), as a
// too-open password file is refused elsewhere: whoever can read it could log in.
WizardSettings ReadSettingsFile(const std::string& fileName);

} // namespace rv
