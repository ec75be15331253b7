/*
 * Checks a package folder, writes its seal and tells the maker how to sign it. Nothing is written
 * until the folder is found and its check shows no errors; then the manifest drawn from the
 * package goes to disk, and the seal's path is used again in the printed command. A refusal or an
 * exception goes to `err`, with kExitUsage for the folder and 1 for the rest.
 */
#include "app/cli/SealPackage.h"

#include "app/wizard/ExitStatus.h"
#include "import/PackageCheck.h"
#include "package/FieldList.h"
#include "package/SealWriter.h"
#include "support/Errors.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace rv {

namespace {

// A path for the shell, whatever characters it holds.
std::string shellQuoted(const std::string& text)
{
    // Inside single quotes only the quote itself needs care: it closes the quoting, adds an
    // escaped quote and opens it again, so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

int RunSealPackage(const std::string& folder, const std::optional<std::string>& expires, std::FILE* out, std::FILE* err)
{
    // With the error code, a folder that cannot be examined counts as missing; the throwing form
    // would leave this function, as the try begins further down.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(err, "%s\n", str::Format(str::PackageFolderMissing, folder).c_str());
        return kExitUsage;
    }
    // The seal vouches for a package a run can read: one with errors is mended first.
    const std::vector<PackageFinding> findings = CheckPackage(folder);
    // Findings without the error flag neither stop the seal nor get printed here.
    const auto errors
        = std::count_if(findings.begin(), findings.end(), [](const PackageFinding& f) { return f.error; });
    if (errors > 0) {
        ReportPackageCheck(findings, err);
        std::fprintf(err, "%s\n", str::Format(str::SealRefusedErrors, std::to_string(errors)).c_str());
        return 1;
    }
    const std::string dir = AddBackslash(folder);
    try {
        const SealManifest manifest = ManifestOf(UpdatePackage(dir), expires);
        const bool oldSignature = WriteSeal(dir, manifest);
        const std::string seal = MapPath(dir + kSealFile);
        std::fprintf(out, "%s\n", str::Format(str::SealWritten, seal, std::to_string(manifest.files.size())).c_str());
        if (oldSignature)
            std::fprintf(out, "%s\n", str::Format(str::SealOldSignatureRemoved, seal + ".minisig").c_str());
        // The trusted comment is signed with the seal: it names what a dealer's log shows of it.
        std::string versions;
        // Versions are joined by one space, "A" and "B" to "A B"; none at all gives "-".
        for (const std::string& v : manifest.versions)
            versions += (versions.empty() ? "" : " ") + v;
        const std::string comment = str::Format(str::SealSignComment, versions.empty() ? "-" : versions);
        std::fprintf(out, "%s\n  minisign -Sm %s -t %s\n", str::SealSignWith, shellQuoted(seal).c_str(),
                     shellQuoted(comment).c_str());
    } catch (const std::exception& e) {
        std::fprintf(err, "%s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace rv
