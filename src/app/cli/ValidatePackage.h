#pragma once
#include <cstdio>
#include <string>

namespace rv {

// --validate-package DIR: the check of a package without any database, its seal included (checked
// with the keys of the settings: `settingsFile`, else the program's own); 0 without errors, 1 with,
// 2 for a folder that does not exist or settings that cannot be read. `json`: the findings as one
// object on `out`, the lines for the person on `err`.
int RunValidatePackage(const std::string& folder, bool json, const std::string& settingsFile,
                       const std::string& programDir, std::FILE* out, std::FILE* err);

} // namespace rv
