#include "app/cli/ValidatePackage.h"

#include "app/wizard/ExitStatus.h"
#include "import/PackageCheck.h"
#include "support/ResourceStrings.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace rv {

int RunValidatePackage(const std::string& folder, bool json, std::FILE* out, std::FILE* err)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(err, "%s\n%s\n", str::Format(str::PackageFolderMissing, folder).c_str(), str::CheckUsage);
        return kExitUsage;
    }
    const std::vector<PackageFinding> findings = CheckPackage(folder);
    // With --json the lines are for the person (the error output), the object for the machine.
    const int status = ReportPackageCheck(findings, json ? err : out);
    if (json)
        std::fprintf(out, "%s\n", PackageCheckJson(findings, status).c_str());
    return status;
}

} // namespace rv
