#include "app/cli/Unattended.h"

#include "app/cli/ConsoleRun.h"
#include "import/PackageCheck.h"
#include "install/Settings.h"
#include "support/ResourceStrings.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace rv {

const char* UnattendedUsage()
{
    return str::UnattendedUsage;
}

bool IsPackageCheck(const std::vector<std::string>& args)
{
    return std::find(args.begin(), args.end(), "--validate-package") != args.end();
}

int RunPackageCheck(const std::vector<std::string>& given, std::FILE* out, std::FILE* err)
{
    std::vector<std::string> args = given;
    const auto json = std::find(args.begin(), args.end(), "--json");
    const bool asJson = json != args.end();
    if (asJson)
        args.erase(json);
    std::error_code ec;
    if (args.size() != 2 || args[0] != "--validate-package" || !std::filesystem::is_directory(args[1], ec)) {
        if (args.size() == 2 && args[0] == "--validate-package")
            std::fprintf(err, "%s\n", str::Format(str::PackageFolderMissing, args[1]).c_str());
        std::fprintf(err, "%s\n", str::CheckUsage);
        return kExitUsage;
    }
    const std::vector<PackageFinding> findings = CheckPackage(args[1]);
    // With --json the lines are for the person (the error output), the object for the machine.
    const int status = ReportPackageCheck(findings, asJson ? err : out);
    if (asJson)
        std::fprintf(out, "%s\n", PackageCheckJson(findings, status).c_str());
    return status;
}

bool IsUnattended(const std::vector<std::string>& args)
{
    for (const auto& a : args)
        if (a == "--unattended" || a == "--check" || a == "--help" || a == "-h")
            return true;
    return false;
}

ConnectionTarget TargetOf(const std::optional<std::string>& server, const std::optional<std::string>& database)
{
    return server ? ConnectionTarget::Remote(*server, database.value_or("rv")) : ConnectionTarget::Local(database.value_or("rv"));
}

std::string TakeOptionValue(const std::vector<std::string>& args, std::size_t& i)
{
    if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
        throw std::invalid_argument(str::Format(str::OptionNeedsValue, args[i]));
    return args[++i];
}

bool TakeRunOption(const std::vector<std::string>& args, std::size_t& i, UnattendedOptions& o)
{
    const std::string& a = args[i];
    auto value = [&] { return TakeOptionValue(args, i); };
    if (a == "--skip-bad-fields")
        o.skipBadFields = true;
    else if (a == "--quiet")
        o.quiet = true;
    else if (a == "--json")
        o.json = true;
    else if (a == "--package")
        o.packageDir = value();
    else if (a == "--settings")
        o.settingsFile = value();
    else if (a == "--database")
        o.database = value();
    else if (a == "--server")
        o.server = value();
    else if (a == "--log")
        o.logFile = value();
    else
        return false;
    return true;
}

UnattendedOptions ParseUnattended(const std::vector<std::string>& args)
{
    UnattendedOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--unattended" || TakeRunOption(args, i, o)) {
        } else if (a == "--confirm-backup") {
            o.confirmBackup = true;
        } else if (a == "--confirm-no-users") {
            o.confirmNoUsers = true;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--backup") {
            o.backupDir = TakeOptionValue(args, i);
            o.confirmBackup = true; // the wizard makes the backup itself
        } else {
            throw std::invalid_argument(str::Format(str::UnknownOption, a));
        }
    }
    if (!o.help && !o.check && !(o.confirmBackup && o.confirmNoUsers))
        throw std::invalid_argument(str::ConfirmFlagsMissing);
    return o;
}

namespace {

// --check: what the version gate found, and whether anything is pending (1) or not (0); a database
// the package cannot update has the state's status.
int reportCheck(TMainFrm& frm, std::FILE* out)
{
    const VersionGate& gate = frm.Gate();
    std::fprintf(out, "%s\n", str::Format(str::CheckStructure, std::to_string(gate.StructureVersion()),
                                          std::to_string(gate.PackageStructureVersion())).c_str());
    if (frm.State() == TImportState::isDbOutdated || frm.State() == TImportState::isDataTooOld)
        return static_cast<int>(frm.State());
    std::fprintf(out, "%s\n", str::Format(str::CheckData, std::to_string(frm.Session().CurDataVersion()), gate.FEdition()).c_str());
    // The pending versions were listed as the gate found them, as the update-info page lists them.
    if (gate.ReconcilePending())
        std::fprintf(out, "%s\n", str::CheckReconcilePending);
    const bool pending = !gate.FVersionList().empty() || gate.ReconcilePending();
    std::fprintf(out, "%s\n", pending ? str::CheckPending : str::CheckUpToDate);
    if (!frm.LogFile().empty()) // where the check left its line
        std::fprintf(out, "%s\n", str::Format(str::LogNamed, frm.LogFile()).c_str());
    return pending ? 1 : 0;
}

} // namespace

int RunUnattended(const UnattendedOptions& options, const std::string& programDir, std::FILE* out, std::FILE* err,
                  TerminationSignals& signals)
{
    const std::string packageDir = options.packageDir.empty() ? programDir : options.packageDir;
    WizardSettings settings;
    try {
        settings = LoadSettings(options.settingsFile, programDir + "/");
        if (options.backupDir)
            settings.BackupFolder = *options.backupDir;
    } catch (const std::exception& e) {
        std::fprintf(err, "%s\n", e.what());
        return kExitUsage;
    }

    ConsoleRun run(options, std::move(settings), packageDir, out, err, signals,
                   options.check ? str::ModeCheck : str::ModeUnattended, options.check ? "check" : "unattended");
    if (options.database || options.server)
        run.Frm().SetConnectionChoice(TargetOf(options.server, options.database));
    if (const std::optional<int> status = run.Start())
        return run.End(*status);
    if (options.check)
        return run.End(reportCheck(run.Frm(), run.Human()));
    const int status = run.End(run.Update());
    run.Close(status);
    return status;
}

} // namespace rv
