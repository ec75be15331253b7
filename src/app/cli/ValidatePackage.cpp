#include "app/cli/ValidatePackage.h"

#include "app/wizard/ExitStatus.h"
#include "import/PackageCheck.h"
#include "import/PackageCounts.h"
#include "support/Latin1.h"
#include "install/Settings.h"
#include "package/FieldList.h"
#include "package/SealCheck.h"
#include "support/Json.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"
#include "support/Text.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace rv {

namespace {

// The seal as the check reports it: one that does not hold is an error, a package without one a
// note, and one that holds is said on its own line. Nothing for a package file that cannot be read
// (the findings say so).
std::optional<SealReport> checkSeal(const std::string& dir, const SealPolicy& policy,
                                    std::vector<PackageFinding>& findings, std::FILE* to)
{
    std::optional<SealReport> report;
    try {
        report = SealCheck(policy).Check(UpdatePackage(dir));
    } catch (const Exception&) {
        return std::nullopt;
    }
    const std::string sealFile = MapPath(dir + kSealFile);
    switch (report->state) {
    case SealState::Broken: findings.push_back({sealFile, 0, 0, true, report->cause}); break;
    case SealState::Unsealed:
        findings.push_back({MapPath(dir + "RVIMPORT.INI"), 0, 0, false, str::CheckUnsealed});
        break;
    case SealState::Verified:
        std::fprintf(
            to, "%s: %s\n", sealFile.c_str(),
            str::Format(str::CheckSealVerified, report->keyId, EscapeControls(report->trustedComment)).c_str());
        break;
    case SealState::Unverified:
        std::fprintf(to, "%s: %s\n", sealFile.c_str(),
                     str::Format(str::CheckSealUnverified, report->keyId.empty() ? "-" : report->keyId).c_str());
        break;
    }
    return report;
}

// The counts as the files hold them; false when a file could not be written.
bool writeCounts(const std::string& folder, std::FILE* to, std::FILE* err)
{
    std::vector<CountFix> fixes;
    try {
        fixes = FixPackageCounts(AddBackslash(folder));
    } catch (const EFileError& e) {
        std::fprintf(err, "%s\n", e.what());
        return false;
    } catch (const Exception&) {
        return true; // a package file that cannot be read: the check says why
    }
    for (const CountFix& fix : fixes)
        std::fprintf(to, "%s\n",
                     str::Format(str::CountFixed, EscapeControls(fix.file), std::to_string(fix.line),
                                 EscapeControls(Latin1ToUtf8(fix.after)), EscapeControls(Latin1ToUtf8(fix.before)))
                         .c_str());
    std::fprintf(to, "%s\n", fixes.empty() ? str::CountsNone : str::CountsKept);
    return true;
}

} // namespace

int RunValidatePackage(const std::string& folder, bool json, const std::string& settingsFile,
                       const std::string& programDir, std::FILE* out, std::FILE* err, bool fixCounts)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(err, "%s\n%s\n", str::Format(str::PackageFolderMissing, folder).c_str(), str::CheckUsage);
        return kExitUsage;
    }
    SealPolicy policy;
    try {
        policy = LoadSettings(settingsFile, AddBackslash(programDir)).Seal;
    } catch (const std::exception& e) {
        std::fprintf(err, "%s\n", e.what());
        return kExitUsage;
    }
    // With --json the lines are for the person (the error output), the object for the machine.
    std::FILE* human = json ? err : out;
    if (fixCounts && !writeCounts(folder, human, err))
        return kExitUsage;
    std::vector<PackageFinding> findings = CheckPackage(folder);
    const std::optional<SealReport> seal = checkSeal(AddBackslash(folder), policy, findings, human);
    const int status = ReportPackageCheck(findings, human);
    if (json)
        std::fprintf(out, "%s\n", PackageCheckJson(findings, status, [&](JsonWriter& j) {
                                      j.Key("seal");
                                      if (seal)
                                          WriteSealJson(j, *seal);
                                      else
                                          j.Null();
                                  }).c_str());
    return status;
}

} // namespace rv
