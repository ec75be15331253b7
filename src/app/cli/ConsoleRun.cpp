#include "app/cli/ConsoleRun.h"

#include "support/LocalTime.h"
#include "support/ResourceStrings.h"

#include <cstdlib>

namespace rv {

namespace {

// --quiet: what a run prints on its way goes nowhere; warnings and errors, which go to the error
// output, stay.
FilePtr nowhereIf(bool quiet)
{
    return quiet ? FilePtr(std::fopen("/dev/null", "w")) : FilePtr();
}

} // namespace

ConsoleRun::ConsoleRun(const UnattendedOptions& options, WizardSettings settings, const std::string& packageDir,
                       std::FILE* out, std::FILE* err, TerminationSignals& signals, const char* mode,
                       std::string jsonMode)
    : options_(options), jsonMode_(std::move(jsonMode)), out_(out), err_(err), nowhere_(nowhereIf(options.quiet)),
      // --json: the standard output holds the object alone; the text for the person goes to the error output.
      human_(nowhere_ ? nowhere_.get() : options.json ? err : out), view_(human_, err, options.skipBadFields),
      frm_(view_, std::move(settings), packageDir), signals_(signals)
{
    view_.endRequested = [this] { return signals_.Take(); };
    stopper_.emplace(signals_, [this](TerminationSignals::Stop stop) {
        if (frm_.StopForSignal(stop == TerminationSignals::Stop::Connection)) {
            // Still connecting: nothing has changed, and the client library may wait for minutes.
            frm_.SetState(TImportState::isCancelled);
            frm_.LogEnd(kExitCancelled);
            view_.printFinalPage();
            std::fflush(out_);
            std::fflush(err_);
            std::_Exit(kExitCancelled);
        }
    });
    view_.onEnd = [this] { frm_.EndRequest(); };
    frm_.SetGuardPolicy(options.check ? TMainFrm::GuardPolicy::ProbeOnly : TMainFrm::GuardPolicy::TakeAtConnect);
    const std::string logWarning = frm_.OpenLog(options.logFile, err, mode);
    if (!logWarning.empty())
        std::fprintf(err, "%s\n", logWarning.c_str());
}

ConsoleRun::~ConsoleRun() = default;

std::optional<int> ConsoleRun::Start()
{
    start_ = frm_.FormCreate();
    if (start_ == StartOutcome::Connected) {
        for (const VersionEntry& entry : frm_.Gate().FVersionList())
            pending_.push_back(entry.number.Value());
        dataVersion_ = frm_.Session().CurDataVersion();
        return std::nullopt;
    }
    // Most refusals printed their message on the way; these say it here.
    if (start_ == StartOutcome::GateFailedPackage)
        std::fprintf(err_, "%s\n", str::PackageUnreadable);
    else if (start_ == StartOutcome::NoInstallation || start_ == StartOutcome::NoConnection)
        std::fprintf(err_, "%s\n", str::Format(str::NoConnectionBecause, start_ == StartOutcome::NoInstallation
                                                                            ? str::InstallationNotFound
                                                                            : str::SeeErrorAbove).c_str());
    return ExitStatus(start_, {});
}

int ConsoleRun::Update()
{
    RunOutcome outcome{frm_.State(), false};
    if (frm_.State() == TImportState::isIntro) {
        frm_.NextButtonClick(); // the intro's boxes stand confirmed by the command line
        outcome = frm_.FinishButtonClick();
    }
    if (outcome.state == TImportState::isFailed && frm_.State() != TImportState::isFailed)
        frm_.SetState(TImportState::isFailed); // an error left the run without an outcome
    return ExitStatus(start_, outcome);
}

int ConsoleRun::End(int status, const std::function<void(JsonWriter&)>& more)
{
    frm_.LogEnd(status);
    if (options_.json)
        std::fprintf(out_, "%s\n", json(status, more).c_str());
    return status;
}

void ConsoleRun::Close(int status)
{
    view_.printFinalPage(nowhere_ && status != 0 ? err_ : nullptr);
    frm_.FormClose();
}

// The machine-readable end of a run.
std::string ConsoleRun::json(int status, const std::function<void(JsonWriter&)>& more)
{
    const VersionGate& gate = frm_.Gate();
    const bool connected = start_ == StartOutcome::Connected;
    JsonWriter j;
    j.BeginObject();
    j.Key("mode").String(jsonMode_);
    j.Key("status").Number(int64_t{status});
    j.Key("state").String(StateName(frm_.State()));
    j.Key("database").BeginObject();
    j.Key("structureVersion");
    connected ? j.Number(int64_t{gate.StructureVersion()}) : j.Null();
    j.Key("dataVersion");
    connected ? j.Number(int64_t{dataVersion_}) : j.Null();
    j.Key("edition").StringOrNull(connected ? gate.FEdition() : std::string());
    j.EndObject();
    j.Key("package").BeginObject();
    j.Key("structureVersion");
    connected ? j.Number(int64_t{gate.PackageStructureVersion()}) : j.Null();
    j.Key("minimumDataVersion");
    connected ? j.Number(int64_t{gate.Package().MinimumDataVersion()}) : j.Null();
    j.EndObject();
    j.Key("pending").BeginArray();
    for (const int32_t version : pending_)
        j.Number(int64_t{version});
    j.EndArray();
    j.Key("reconcilePending").Bool(connected && gate.ReconcilePending());
    j.Key("cause").StringOrNull(!frm_.Cause().empty() ? frm_.Cause() : frm_.GuardRefusal());
    j.Key("warnings").BeginArray();
    for (const std::string& warning : frm_.Warnings())
        j.String(warning);
    j.EndArray();
    j.Key("log").StringOrNull(frm_.LogFile());
    j.Key("backup").StringOrNull(frm_.Backup().File());
    j.Key("seconds").Number(SecondsSince(started_));
    if (more)
        more(j);
    j.EndObject();
    return j.Text();
}

int ExitStatus(StartOutcome start, const RunOutcome& end)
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

} // namespace rv
