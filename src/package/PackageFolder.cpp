#include "package/PackageFolder.h"

#include "package/FieldList.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace rv {

std::string PackageFolderOf(const std::string& argument)
{
    std::error_code ec;
    const fs::path path = fs::absolute(argument, ec);
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        throw std::invalid_argument(str::Format(str::PackageFolderMissing, argument));
    const fs::path folder = fs::is_directory(status) ? path : path.parent_path();
    return folder.lexically_normal().string();
}

bool HoldsPackage(const std::string& folder)
{
    // As the run looks for it: a package from a stick may spell the name in small letters.
    return FileExists(AddBackslash(folder) + "RVIMPORT.INI");
}

} // namespace rv
