#include "app/cli/Rehearsal.h"

#include "db/ConnectPolicy.h"

#include "app/cli/ConsoleRun.h"
#include "db/IBErrors.h"
#include "db/RunGuard.h"
#include "db/Services.h"
#include "install/InstallTarget.h"
#include "install/Settings.h"
#include "maintenance/BackupModeMend.h"
#include "maintenance/ScratchCopy.h"
#include "package/FieldList.h"
#include "package/SealCheck.h"
#include "support/LocalTime.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"
#include "support/Text.h"

#include <chrono>
#include <optional>

namespace rv {

namespace {

// How the rehearsal came out, in words for the person (the exit status stands beside it).
const char* outcomeWord(TImportState state)
{
    switch (state) {
    case TImportState::isFinished: return str::RehearsalRanThrough;
    case TImportState::isUpToDate: return str::RehearsalNothingPending;
    case TImportState::isCancelled: return str::RehearsalCancelled;
    default: return str::RehearsalFailed;
    }
}

// The folder of a path on the server, as the server writes it.
std::string folderOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(0, cut);
}

class Rehearsal {
public:
    Rehearsal(ConsoleRun& run, const WizardSettings& settings, const std::string& packageDir,
              const ConnectionTarget& database, std::optional<std::string> scratch, bool logicalCopy,
              TerminationSignals& signals)
        : run_(run), frm_(run.Frm()), signals_(signals), seal_(settings.Seal), packageDir_(AddBackslash(packageDir)),
          explicitScratch_(scratch.has_value()),
          copy_(settings, database, std::move(scratch), logicalCopy,
                CopyVoice{[this](const std::string& text) { say(text); },
                          [this](const std::string& text) { frm_.Log().Write(text); },
                          [this](const std::string& text) { run_.Warn(text); }, [this] { return signals_.Take(); }})
    {
    }

    int Run();

private:
    std::optional<int> checkSeal();
    std::optional<int> openDatabase();
    int end(int status);
    int copyFailed(const std::string& cause);
    int noConnection(const std::exception& e);
    // Printed and the cause of the run.
    int refused(const std::string& text, int status)
    {
        std::fprintf(run_.Err(), "%s\n", text.c_str());
        run_.SetCause(text);
        return status;
    }
    void say(const std::string& text) const
    {
        std::fprintf(run_.Human(), "%s\n", text.c_str());
        std::fflush(run_.Human());
    }

    ConsoleRun& run_;
    TMainFrm& frm_;
    TerminationSignals& signals_;
    SealCheck seal_;
    std::string packageDir_;
    bool explicitScratch_; // --scratch named the copy's place
    ScratchCopy copy_;
    double updateSeconds_ = 0;
    std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
};

// The package's seal before the copy, which a broken one would make for nothing. The gate on the
// copy checks it again and finds the package's checked copy made already.
std::optional<int> Rehearsal::checkSeal()
{
    SealReport report;
    try {
        report = seal_
                     .Stage(packageDir_, SealProgressInTenths([this](int percent) {
                                say(str::Format(str::SealProgressText, std::to_string(percent)));
                            }))
                     .report;
    } catch (const Exception&) {
        return std::nullopt; // a package file that cannot be read: the gate says so
    }
    run_.Outcome().seal = report;
    if (report.state != SealState::Broken)
        return std::nullopt;
    run_.Outcome().start = StartOutcome::SealRefused;
    std::fprintf(run_.Err(), "%s\n", str::SealRefusedConsole);
    return refused(report.cause, kExitSealBroken);
}

int Rehearsal::noConnection(const std::exception& e)
{
    std::fprintf(run_.Err(), "%s\n%s\n", ErrorText(e).c_str(),
                 str::Format(str::NoConnectionBecause, str::SeeErrorAbove).c_str());
    frm_.Log().Write(str::Format(str::LogNoConnection, copy_.Real().ConnectionString(), ErrorText(e)),
                     RunLog::Severity::Error);
    run_.Outcome().cause = ErrorText(e);
    return kExitNoConnection;
}

// Opens the database to be rehearsed as a run would and finds its copy's name; the exit status
// when a run would not get that far either.
std::optional<int> Rehearsal::openDatabase()
{
    Connection& real = copy_.Real();
    try {
        real.Connect();
    } catch (const std::exception& e) {
        // Another process's embedded engine has the file: a run, as far as anyone can tell.
        if (const Admission refusal = RefusalOf(std::current_exception(), real); refusal.refusal == Refusal::InUse)
            return refused(refusal.text, kExitRunGuard);
        return noConnection(e);
    }
    // A run at work on the database: the rehearsal would copy half an update. It only looks. Its
    // own earlier lock, had a rehearsal been killed in its copy, ends before this one begins.
    const Admission admission = Admit(real, {GuardAsk::Probe, [&](Connection& c) {
                                                 if (const std::optional<BackupModeFinding> found = MendBackupMode(c))
                                                     run_.Warn(found->text);
                                             }});
    // The copy's backup is about to cross the link: what it lays open is said before, not after.
    for (const std::string& warning : admission.wireWarnings)
        run_.Warn(warning);
    switch (admission.refusal) {
    case Refusal::None: break;
    case Refusal::InUse:
    case Refusal::GuardHeld: return refused(admission.text, kExitRunGuard);
    case Refusal::ShutDown:
    case Refusal::GuardUnavailable: return refused(admission.text, kExitNoConnection);
    }
    copy_.NamePlace();
    return std::nullopt;
}

int Rehearsal::end(int status)
{
    const bool made = !copy_.ScratchName().empty();
    copy_.Drop(frm_.Subsystems().session.Database());
    copy_.ReleasePlace();
    if (made)
        run_.Report(StepEvent{"drop", "ended", copy_.DatabaseName()});
    const CopyFigures& figures = copy_.Figures();
    if (!copy_.ScratchName().empty()) {
        frm_.Log().Write(str::Format(str::LogRehearsalTimes, FixedPoint(figures.backupSeconds, 1),
                                     FixedPoint(figures.restoreSeconds, 1), FixedPoint(updateSeconds_, 1),
                                     FixedPoint(SecondsSince(began_), 1)));
        say(str::Format(str::RehearsalOutcome, outcomeWord(run_.Outcome().state), std::to_string(status),
                        copy_.DatabaseName()));
    }
    return run_.End(status, [&](JsonWriter& j) {
        j.Key("rehearsal").BeginObject();
        j.Key("database").StringOrNull(copy_.DatabaseName());
        j.Key("scratch").StringOrNull(copy_.ScratchName());
        j.Key("copyMethod").String(figures.method);
        j.Key("backupBytes").Number(figures.bytes);
        j.Key("backupSeconds").Number(figures.backupSeconds);
        j.Key("restoreSeconds").Number(figures.restoreSeconds);
        j.Key("updateSeconds").Number(updateSeconds_);
        j.EndObject();
    });
}

int Rehearsal::copyFailed(const std::string& cause)
{
    run_.Report(StepEvent{"copy", "failed", copy_.ScratchName()});
    std::fprintf(run_.Err(), "%s\n", cause.c_str());
    run_.SetCause(cause);
    run_.Outcome().state = TImportState::isFailed;
    return end(kExitBackupFailed);
}

int Rehearsal::Run()
{
    run_.StartEvents();
    if (const std::optional<int> status = checkSeal())
        return end(*status);
    if (const std::optional<int> status = openDatabase())
        return end(*status);
    const std::string database = copy_.Real().ConnectionString(), scratch = copy_.ScratchName();
    frm_.Log().Write(str::Format(str::LogRehearsalSubject, database, scratch));
    say(str::Format(str::RehearsalStart, database, scratch));
    run_.Report(StepEvent{"copy", "started", scratch});
    try {
        copy_.Make();
    } catch (const EServiceCancelled&) {
        run_.Report(StepEvent{"copy", "cancelled", scratch});
        std::fprintf(run_.Err(), "%s\n", str::Format(str::RehearsalCopyCancelled, scratch).c_str());
        run_.Outcome().state = TImportState::isCancelled;
        return end(kExitCancelled);
    } catch (const ECopyInUse& e) {
        run_.Report(StepEvent{"copy", "failed", scratch});
        std::fprintf(run_.Err(), "%s\n", e.what());
        run_.SetCause(e.what());
        return end(kExitRunGuard);
    } catch (const ERehearsalRefused& e) {
        return copyFailed(e.what());
    } catch (const std::exception& e) {
        std::string cause = str::Format(str::RehearsalCopyFailed, scratch, ErrorText(e));
        if (copy_.Real().protocol == Protocol::cpTCP_IP && !explicitScratch_) // where it went, and how to choose
            cause += "\n" + str::Format(str::RehearsalScratchHint, folderOf(scratch));
        return copyFailed(cause);
    }

    const CopyFigures& copied = copy_.Figures();
    run_.Report(
        StepEvent{"copy", "ended", copy_.DatabaseName(), copied.backupSeconds + copied.restoreSeconds, copied.bytes});
    const auto started = std::chrono::steady_clock::now();
    frm_.SetConnectionChoice(copy_.CopyTarget());
    int status = 0;
    if (const std::optional<int> refused = run_.Start()) {
        status = *refused;
    } else {
        status = run_.Update();
        if (status != 0 && status != kExitCancelled && copy_.OutOfSpace(run_.Outcome().outOfSpace)) {
            // Not the update's failure: the copy's place is full. The status says the copy failed.
            const std::string cause = str::Format(str::RehearsalCopyFull, scratch) + "\n" + run_.Outcome().cause;
            std::fprintf(run_.Err(), "%s\n", cause.c_str());
            run_.SetCause(cause);
            status = kExitBackupFailed;
        }
        run_.Close(status);
    }
    updateSeconds_ = SecondsSince(started);
    return end(status);
}

} // namespace

int RunRehearsal(const UnattendedOptions& options, const RehearseOptions& rehearse, const std::string& programDir,
                 std::FILE* out, std::FILE* err, TerminationSignals& signals)
{
    UnattendedOptions run = options;
    run.backupDir.reset(); // the copy is updated without a backup before it: it is one
    std::optional<ConsolePrepared> prepared = ConsoleRun::Prepare(run, programDir, out, err);
    if (!prepared)
        return kExitUsage;
    prepared->settings.BackupFolder.clear(); // the copy is updated without a backup before it: it is one
    const WizardSettings settings = prepared->settings;
    const std::string packageDir = ConsoleRun::PackageFolder(run, programDir);
    ConsoleRun console(run, std::move(*prepared), packageDir, out, err, signals, RunKind::Rehearsal);
    if (!FileExists(packageDir + "/RVIMPORT.INI")) { // before the copy, which would be for nothing
        std::fprintf(err, "%s\n", str::PackageFileMissing);
        return console.End(kExitUsage);
    }
    std::optional<ConnectionTarget> database;
    try {
        database = run.database || run.server ? NamedDatabase(run.server, run.database) : InstalledDatabase(settings);
    } catch (const std::exception& e) {
        std::fprintf(err, "%s\n", ErrorText(e).c_str());
    }
    if (!database) {
        std::fprintf(err, "%s\n", str::Format(str::NoConnectionBecause, str::InstallationNotFound).c_str());
        return console.End(kExitNoConnection);
    }
    return Rehearsal(console, settings, packageDir, *database, rehearse.scratch, rehearse.logicalCopy, signals).Run();
}

} // namespace rv
