#pragma once
#include <cstdio>
#include <optional>
#include <string>

namespace rv {

// --seal-package DIR [--expires DATE]: the maker's side of a seal. The package is checked first
// (no seal for a package with errors: exit 1); then RVIMPORT.SEAL is written beside its
// RVIMPORT.INI and the minisign command that signs it is printed. 2 for a folder that does not exist.
int RunSealPackage(const std::string& folder, const std::optional<std::string>& expires, std::FILE* out,
                   std::FILE* err);

} // namespace rv
