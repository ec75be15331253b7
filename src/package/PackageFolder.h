#pragma once
#include <string>

namespace rv {

// The package folder named on the window's command line: a folder, or a file in it (the path of
// its RVIMPORT.INI, as a file manager's "open with" passes it). A path that does not exist raises
// std::invalid_argument with the message for the person.
std::string PackageFolderOf(const std::string& argument);

// The folder holds an update package: its RVIMPORT.INI.
bool HoldsPackage(const std::string& folder);

} // namespace rv
