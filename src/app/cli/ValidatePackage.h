#pragma once
#include <cstdio>
#include <string>

namespace rv {

// --validate-package DIR: the check of a package without any database, its seal included (checked
// with the keys of the settings: `settingsFile`, else the program's own); 0 without errors, 1 with,
// 2 for a folder that does not exist or settings that cannot be read. `json`: the findings as one
// object on `out`, the lines for the person on `err`. `fixCounts`: first the COUNT lines and the
// groups' record counts are written as the files hold them (each changed file kept as FILE.bak),
// each change said on its own line; the check then reads the package as it is now.
int RunValidatePackage(const std::string& folder, bool json, const std::string& settingsFile,
                       const std::string& programDir, std::FILE* out, std::FILE* err, bool fixCounts = false);

} // namespace rv
