#pragma once
#include <cstdio>
#include <string>

namespace rv {

// --validate-package DIR: the check of a package without any database; 0 without errors, 1 with,
// 2 for a folder that does not exist. `json`: the findings as one object on `out`, the lines for
// the person on `err`.
int RunValidatePackage(const std::string& folder, bool json, std::FILE* out, std::FILE* err);

} // namespace rv
