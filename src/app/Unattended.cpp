/*
 * Runs the wizard from the command line, without a window, and turns how it ended into an exit
 * status. ParseUnattended fills the options; RunUnattended then builds a console view and a
 * TMainFrm on them, starts up, and either reports the version gate's findings or presses the
 * wizard's own Next and Finish. Once the form exists, its ordinary returns pass through one
 * closing step that logs the status and, with --json, prints the object. The package check is a
 * separate path that needs neither form nor database.
 */
#include "app/Unattended.h"

#include "support/FileHandle.h"

#include "app/TMainFrm.h"
#include "app/TerminationSignals.h"
#include "app/console/ConsoleView.h"
#include "import/PackageCheck.h"
#include "install/Settings.h"
#include "support/Json.h"
#include "support/ResourceStrings.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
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
    // The switch may stand anywhere, but only its first occurrence is removed; a second one leaves
    // three arguments and ends in the usage text.
    const auto json = std::find(args.begin(), args.end(), "--json");
    const bool asJson = json != args.end();
    if (asJson)
        args.erase(json);
    std::error_code ec;
    // The size test comes first, so args[0] and args[1] are read only when both exist. With the
    // error code, a path that cannot be examined counts as no folder instead of throwing.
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

// Either option alone is enough: a server without a database means "rv" on that server, a database
// without a server is a local one.
ConnectionTarget TargetOf(const std::optional<std::string>& server, const std::optional<std::string>& database)
{
    return server ? ConnectionTarget::Remote(*server, database.value_or("rv")) : ConnectionTarget::Local(database.value_or("rv"));
}

// Moves the caller's index onto the value, so the loop's own increment then steps past it. An
// argument that begins with two dashes is taken for the next option: "--server --check" throws
// instead of naming a server "--check". A value with a single leading dash is accepted.
std::string TakeOptionValue(const std::vector<std::string>& args, std::size_t& i)
{
    if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
        throw std::invalid_argument(str::Format(str::OptionNeedsValue, args[i]));
    return args[++i];
}

// Throws std::invalid_argument for an unknown option, a missing value or missing confirmations. A
// valued option given twice keeps the last value.
UnattendedOptions ParseUnattended(const std::vector<std::string>& args)
{
    UnattendedOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&] { return TakeOptionValue(args, i); };
        // Accepted without effect: it selects this mode in IsUnattended, and the options start out
        // as an unattended run.
        if (a == "--unattended") {
        } else if (a == "--confirm-backup") {
            o.confirmBackup = true;
        } else if (a == "--confirm-no-users") {
            o.confirmNoUsers = true;
        } else if (a == "--skip-bad-fields") {
            o.skipBadFields = true;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--package") {
            o.packageDir = value();
        } else if (a == "--settings") {
            o.settingsFile = value();
        } else if (a == "--database") {
            o.database = value();
        } else if (a == "--server") {
            o.server = value();
        } else if (a == "--log") {
            o.logFile = value();
        } else if (a == "--backup") {
            o.backupDir = value();
            o.confirmBackup = true; // the wizard makes the backup itself
        } else {
            throw std::invalid_argument(str::Format(str::UnknownOption, a));
        }
    }
    // A run that may change the database needs both confirmations, while --help and --check need
    // none. "--backup DIR --confirm-no-users" passes because --backup sets the first one;
    // "--backup DIR" alone throws.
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
    // The status is the state's own number: 8 for isDbOutdated, 10 for isDataTooOld. The data
    // version and pending lines are left out then.
    if (frm.State() == TImportState::isDbOutdated || frm.State() == TImportState::isDataTooOld)
        return static_cast<int>(frm.State());
    std::fprintf(out, "%s\n", str::Format(str::CheckData, std::to_string(frm.Session().CurDataVersion()), gate.FEdition()).c_str());
    // The pending versions were listed as the gate found them, as the update-info page lists them.
    if (gate.ReconcilePending())
        std::fprintf(out, "%s\n", str::CheckReconcilePending);
    // A waiting reconciliation counts as pending even when the version list is empty, so the
    // status is 1 in that case too.
    const bool pending = !gate.FVersionList().empty() || gate.ReconcilePending();
    std::fprintf(out, "%s\n", pending ? str::CheckPending : str::CheckUpToDate);
    if (!frm.LogFile().empty()) // where the check left its line
        std::fprintf(out, "%s\n", str::Format(str::LogNamed, frm.LogFile()).c_str());
    return pending ? 1 : 0;
}

// The machine-readable end of --check and of an unattended run.
std::string runJson(TMainFrm& frm, const UnattendedOptions& options, StartOutcome start, int status,
                    const std::vector<int32_t>& pending, int32_t dataVersion, double seconds)
{
    const VersionGate& gate = frm.Gate();
    // Without a connection the version numbers are written as null, so a reader cannot mistake an
    // unset number for a real version.
    const bool connected = start == StartOutcome::Connected;
    JsonWriter j;
    j.BeginObject();
    j.Key("mode").String(options.check ? "check" : "unattended");
    j.Key("status").Number(int64_t{status});
    j.Key("state").String(StateName(frm.State()));
    j.Key("database").BeginObject();
    j.Key("structureVersion");
    connected ? j.Number(int64_t{gate.StructureVersion()}) : j.Null();
    j.Key("dataVersion");
    connected ? j.Number(int64_t{dataVersion}) : j.Null();
    j.Key("edition").StringOrNull(connected ? gate.FEdition() : std::string());
    j.EndObject();
    j.Key("package").BeginObject();
    j.Key("structureVersion");
    connected ? j.Number(int64_t{gate.PackageStructureVersion()}) : j.Null();
    j.Key("minimumDataVersion");
    connected ? j.Number(int64_t{gate.Package().MinimumDataVersion()}) : j.Null();
    j.EndObject();
    j.Key("pending").BeginArray();
    for (const int32_t version : pending)
        j.Number(int64_t{version});
    j.EndArray();
    j.Key("reconcilePending").Bool(connected && gate.ReconcilePending());
    j.Key("cause").StringOrNull(!frm.Cause().empty() ? frm.Cause() : frm.GuardRefusal());
    j.Key("warnings").BeginArray();
    for (const std::string& warning : frm.Warnings())
        j.String(warning);
    j.EndArray();
    j.Key("log").StringOrNull(frm.LogFile());
    j.Key("backup").StringOrNull(frm.Backup().File());
    j.Key("seconds").Number(seconds);
    j.EndObject();
    return j.Text();
}

// The exit status of an unattended run: what start-up came to, then how the run ended.
int exitStatus(StartOutcome start, const RunOutcome& end)
{
    switch (start) {
    case StartOutcome::NoPackage: return kExitUsage;
    case StartOutcome::NoInstallation:
    case StartOutcome::NoConnection: return kExitNoConnection;
    case StartOutcome::GateFailedPackage: return kExitPackageUnreadable;
    case StartOutcome::GateFailedDatabase: return static_cast<int>(TImportState::isFailed);
    case StartOutcome::RunGuardHeld: return kExitRunGuard;
    case StartOutcome::Connected: break;
    }
    if (end.backupFailed)
        return kExitBackupFailed;
    switch (end.state) {
    case TImportState::isFinished:
    case TImportState::isUpToDate: return 0;
    case TImportState::isNone:
    case TImportState::isIntro:
    case TImportState::isImporting:
    case TImportState::isDbCheck: return static_cast<int>(TImportState::isFailed); // no outcome
    default: return static_cast<int>(end.state);
    }
}

} // namespace

int RunUnattended(const UnattendedOptions& options, const std::string& programDir, std::FILE* out, std::FILE* err,
                  TerminationSignals& signals)
{
    const std::string packageDir = options.packageDir.empty() ? programDir : options.packageDir;
    WizardSettings settings;
    try {
        settings = LoadSettings(options.settingsFile, programDir + "/");
        // Applied after loading, so the command line wins over the settings file.
        if (options.backupDir)
            settings.BackupFolder = *options.backupDir;
    } catch (const std::exception& e) {
        std::fprintf(err, "%s\n", e.what());
        return kExitUsage;
    }

    // --quiet: what a run prints on its way goes nowhere; warnings and errors, which go to the
    // error output, stay, and so does the final page of a run that did not succeed.
    FilePtr nowhere;
    if (options.quiet)
        nowhere.reset(std::fopen("/dev/null", "w"));
    // --json: the standard output holds the object alone; the text for the person goes to the error output.
    std::FILE* human = nowhere ? nowhere.get() : options.json ? err : out;
    ConsoleView view(human, err, options.skipBadFields);
    const auto started = std::chrono::steady_clock::now();
    TMainFrm frm(view, settings, packageDir);
    // The view asks this for a waiting signal. Take consumes it, so one signal is reported once;
    // onEnd below then leads to the form's cancel without a question.
    view.endRequested = [&] { return signals.Take(); };
    // The handler holds frm and view by reference, so the stopper is declared after both and is
    // destroyed before them.
    const TerminationSignals::StopWhile stopper(signals, [&](TerminationSignals::Stop stop) {
        if (frm.StopForSignal(stop == TerminationSignals::Stop::Connection)) {
            // Still connecting: nothing has changed, and the client library may wait for minutes.
            frm.SetState(TImportState::isCancelled);
            frm.LogEnd(kExitCancelled);
            view.printFinalPage();
            // _Exit runs no destructors and need not flush open streams, so both outputs are
            // flushed by hand first.
            std::fflush(out);
            std::fflush(err);
            std::_Exit(kExitCancelled);
        }
    });
    view.onEnd = [&] { frm.EndRequest(); };
    if (options.database || options.server) {
        frm.SetConnectionChoice(TargetOf(options.server, options.database));
    }

    frm.SetGuardProbeOnly(options.check);
    const std::string logWarning = frm.OpenLog(options.logFile, err, options.check ? str::ModeCheck : str::ModeUnattended);
    if (!logWarning.empty())
        std::fprintf(err, "%s\n", logWarning.c_str());
    StartOutcome start = StartOutcome::NoConnection;
    std::vector<int32_t> pending;
    int32_t dataVersion = 0;
    // Captures by reference, so it sees start, pending and dataVersion as they stand when it is
    // called, not as they are here.
    auto end = [&](int status) {
        frm.LogEnd(status);
        if (options.json)
            std::fprintf(out, "%s\n",
                         runJson(frm, options, start, status, pending, dataVersion,
                                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count())
                             .c_str());
        return status;
    };

    start = frm.FormCreate();
    if (start == StartOutcome::Connected) {
        // Copied before the run, so that the object reports what was pending at the start.
        for (const VersionEntry& entry : frm.Gate().FVersionList())
            pending.push_back(entry.number.Value());
        dataVersion = frm.Session().CurDataVersion();
    }
    switch (start) {
    case StartOutcome::Connected: break;
    case StartOutcome::GateFailedPackage: std::fprintf(err, "%s\n", str::PackageUnreadable); [[fallthrough]];
    case StartOutcome::NoPackage:
    case StartOutcome::GateFailedDatabase:
    // An empty outcome is enough, since exitStatus returns on these start values before it reads
    // the run's end.
    case StartOutcome::RunGuardHeld: return end(exitStatus(start, {})); // the message was printed above
    case StartOutcome::NoInstallation:
    case StartOutcome::NoConnection:
        std::fprintf(err, "%s\n", str::Format(str::NoConnectionBecause, start == StartOutcome::NoInstallation
                                                                           ? str::InstallationNotFound
                                                                           : str::SeeErrorAbove).c_str());
        return end(exitStatus(start, {}));
    }
    // The check ends here, before any of the wizard's buttons is pressed.
    if (options.check)
        return end(reportCheck(frm, human));
    // Stands as the result when start-up did not reach the intro: with isUpToDate nothing is run
    // and the status is 0.
    RunOutcome outcome{frm.State(), false};
    if (frm.State() == TImportState::isIntro) {
        frm.NextButtonClick(); // the intro's boxes stand confirmed by the command line
        outcome = frm.FinishButtonClick();
    }
    // Set before end is called, so that the log, the object and the final page agree with the
    // failed status.
    if (outcome.state == TImportState::isFailed && frm.State() != TImportState::isFailed)
        frm.SetState(TImportState::isFailed); // an error left the run without an outcome
    const int status = end(exitStatus(start, outcome));
    // With --quiet the view's usual output is discarded, so a nonzero status sends the page to the
    // error output instead.
    view.printFinalPage(nowhere && status != 0 ? err : nullptr);
    frm.FormClose();
    return status;
}

} // namespace rv
