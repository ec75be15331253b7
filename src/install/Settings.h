#pragma once
#include <string>

namespace rv {

// The wizard's own settings (rvimport.conf): what the original kept built in.
struct WizardSettings {
    std::string RegistryFile = "/etc/ravendix/hklm.reg";
    std::string CommonAppData = "/var/lib";
    std::string InstallerId;
    std::string UserName;
    std::string Password; // never printed, logged or shown
    std::string Hotline;
    int LockTimeout = 60;   // seconds a statement waits for a row another connection holds
    char DecimalSeparator = ',';   // of numbers in data files; the German convention of the packages
    char ThousandsSeparator = '.'; // '\0': none
    std::string BackupFolder; // [Backup] Folder: where the backup before an update goes; empty: none
    int BackupKeep = 3;       // [Backup] Keep: backups of the database kept after an update; 0: all
    std::string LogFile;      // [Log] File: the run log; empty: the default place
    std::string FileName;   // where the settings came from; empty for the built-in defaults
};

// Looks the settings file up: the given file, else "rvimport.conf" beside the executable, else
// /etc/ravendix/rvimport.conf, else the built-in defaults. An explicitly given file that does not
// exist raises EFileError.
WizardSettings LoadSettings(const std::string& explicitFile, const std::string& exeDir);
WizardSettings ReadSettingsFile(const std::string& fileName);

} // namespace rv
