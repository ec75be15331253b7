#pragma once
#include <string>

namespace rv {

// Update packages are made on Windows: their names use backslashes and may differ in letter case
// from the files on disk. Every file the core opens passes through here: each "\" becomes "/",
// and where the exact path does not exist each component is matched without regard to case.
std::string MapPath(const std::string& path);
bool FileExists(const std::string& path);

} // namespace rv
