#pragma once
#include "package/PackageModel.h"

#include <string>
#include <vector>

namespace rv {

// The files an update package consists of, as a seal covers them: "RVIMPORT.INI", every version's
// description file, every data file the groups of either edition list, and every "update.sql";
// each once, by its path on disk. Files the package names that do not exist are left out (the run
// and the package check report those); a description file that cannot be read is passed over
// here, its own file is still listed.
std::vector<std::string> FilesOfPackage(const UpdatePackage& package);

// The path inside the package folder, with "/" between folders; empty for a path outside it.
std::string PathInPackage(const std::string& diskPath, const std::string& packageDir);

} // namespace rv
