/*
 * Carries one console run from its options to its exit status, tying a ConsoleView, a wizard
 * controller, a run log and an optional event stream together. RunMode first prepares settings and
 * stream, then builds the run and hands it to the mode's function, which calls Start, Update, End
 * and Close as it needs. Events flow from the view into the stream, while results gather in
 * outcome_, which the JSON object, the log's end line and the final page are made from. atStart_
 * keeps the gate's reading from before any change, so later steps can still tell old from new.
 */
#include "app/cli/ConsoleRun.h"

#include "app/cli/ChangesOutput.h"
#include "app/wizard/SignalStop.h"
#include "db/IBErrors.h"

#include "install/InstallTarget.h"
#include "install/Settings.h"
#include "support/LocalTime.h"
#include "support/Text.h"
#include "support/ResourceStrings.h"

#include <algorithm>
#include <cstdlib>

namespace rv {

namespace {

// --quiet: what a run prints on its way goes nowhere; warnings and errors, which go to the error
// output, stay.
FilePtr nowhereIf(bool quiet)
{
    // An empty FilePtr means nothing is discarded; the constructor tests for exactly that when it
    // picks human_.
    return quiet ? FilePtr(std::fopen("/dev/null", "w")) : FilePtr();
}

} // namespace

// Members are initialised in the order the class declares them, and several depend on it: human_
// reads nowhere_, view_ takes human_, and hotline_ is read from the settings before they are moved
// into frm_. Reordering the declarations would break this. With both --quiet and --json, /dev/null
// wins over the error output for the text.
ConsoleRun::ConsoleRun(const UnattendedOptions& options, ConsolePrepared prepared, const std::string& packageDir,
                       std::FILE* out, std::FILE* err, TerminationSignals& signals, RunKind kind)
    : options_(options), kind_(kind), out_(out), err_(err), nowhere_(nowhereIf(options.quiet)),
      // --json: the standard output holds the object alone; the text for the person goes to the error output.
      human_(nowhere_           ? nowhere_.get()
                 : options.json ? err
                                : out),
      packageDir_(packageDir), view_(human_, err, options.skipBadFields), events_(std::move(prepared.events)),
      hotline_(prepared.settings.Hotline), frm_(view_, std::move(prepared.settings), packageDir), signals_(signals)
{
    view_.endRequested = [this] { return signals_.Take(); };
    // Created in the body, when every member its callback reaches through endWhileAttaching is
    // constructed.
    stopper_.emplace(signals_, [this](TerminationSignals::Stop stop) {
        StopForSignal(frm_, stop == TerminationSignals::Stop::Connection, [this] { endWhileAttaching(); });
    });
    view_.onEnd = [this] { frm_.EndRequest(); };
    // Script statements are collected whether or not there is an event stream, because
    // reportChanges needs them for its report.
    view_.onEvent = [this](const RunEvent& event) {
        if (const auto* script = std::get_if<ScriptEnded>(&event))
            scripts_.push_back({script->version, script->statements});
        if (events_)
            events_->Event(event);
    };
    // Either option alone is enough to replace the connection choice; with neither, the controller
    // keeps its own.
    if (options.database || options.server)
        frm_.SetConnectionChoice(NamedDatabase(options.server, options.database));
    frm_.SetGuardPolicy(options.check ? GuardPolicy::ProbeOnly : GuardPolicy::TakeAtConnect);
    frm_.InitTexts(); // the banner first: what follows (a log that cannot be written) stands under it
    const std::string logWarning = frm_.Log().OpenFor(options.logFile, err, kind);
    if (!logWarning.empty())
        std::fprintf(err, "%s\n", logWarning.c_str());
}

ConsoleRun::~ConsoleRun() = default;

// Works on its own copy of the outcome instead of outcome_, which Start fills only once FormCreate
// has returned. It never returns to the caller: the process ends here with kExitCancelled.
void ConsoleRun::endWhileAttaching()
{
    frm_.SetState(TImportState::isCancelled);
    RunOutcome cancelled = frm_.Outcome();
    // Anything but Connected makes json() write null for the versions, which no gate has delivered
    // yet.
    cancelled.start = StartOutcome::Stopped;
    cancelled.cause = kind_ == RunKind::Check ? str::CheckStoppedBySignal : str::ConnectStoppedBySignal;
    frm_.Log().End(cancelled, kExitCancelled);
    printFinalPage(cancelled, human_);
    writeEnd(cancelled, kExitCancelled, {});
    // _Exit runs no destructors and need not flush open streams, so whatever is still buffered has
    // to be written out here.
    std::fflush(out_);
    std::fflush(err_);
    std::_Exit(kExitCancelled);
}

int ConsoleRun::RunMode(const UnattendedOptions& options, const std::string& programDir, std::FILE* out, std::FILE* err,
                        TerminationSignals& termination, RunKind kind, const std::function<int(ConsoleRun&)>& mode)
{
    // Comes before the ConsoleRun exists: on failure no log is opened, no banner is printed and
    // the mode is not called.
    std::optional<ConsolePrepared> prepared = Prepare(options, programDir, out, err);
    if (!prepared)
        return kExitUsage;
    ConsoleRun run(options, std::move(*prepared), PackageFolder(options, programDir), out, err, termination, kind);
    return mode(run);
}

std::optional<ConsolePrepared> ConsoleRun::Prepare(const UnattendedOptions& options, const std::string& programDir,
                                                   std::FILE* out, std::FILE* err)
{
    try {
        ConsolePrepared prepared{LoadSettings(options.settingsFile, programDir + "/"), nullptr};
        // Applied after loading, so the command line wins over the file. The test is for presence,
        // so an empty value given explicitly overrides too.
        if (options.backupDir)
            prepared.settings.BackupFolder = *options.backupDir;
        if (!options.events.empty())
            prepared.events = std::make_unique<EventStream>(options.events);
        return prepared;
    } catch (const std::exception& e) {
        // The plain message goes to the error output in either case; the standard output gets only
        // the object, and only under --json.
        std::fprintf(err, "%s\n", e.what());
        if (options.json)
            std::fprintf(out, "%s\n", UsageJson(e.what()).c_str());
        return std::nullopt;
    }
}

void ConsoleRun::StartEvents()
{
    // Makes repeated calls harmless: a mode may start the stream early, Start calls this on both
    // of its paths, and writeEnd calls it once more before the end.
    if (!events_ || events_->Started())
        return;
    const bool connected = outcome_.start == StartOutcome::Connected;
    std::string database;
    // Prefers the session's real connection string. Without a connection it falls back on what was
    // named: server "srv" and database "db.fdb" give "srv:db.fdb", and a database alone stands
    // without a prefix.
    if (frm_.Subsystems().session.Database().Connected() || connected)
        database = frm_.Subsystems().session.Database().ConnectionString();
    else if (options_.database || options_.server)
        database = (options_.server ? *options_.server + ":" : std::string()) + options_.database.value_or("");
    // Without a connection the pending versions and data version are passed as absent, which keeps
    // "not known" apart from an empty list or a version 0.
    events_->Start({JsonNameOf(kind_), database, packageDir_,
                    connected ? std::optional(atStart_.pending) : std::nullopt,
                    connected ? std::optional(atStart_.dataVersion) : std::nullopt});
}

std::optional<int> ConsoleRun::Start()
{
    const StartOutcome start = frm_.FormCreate();
    outcome_ = frm_.Outcome();
    if (start == StartOutcome::Connected) {
        // Must be set before StartEvents, which reads the pending versions and the data version
        // from it once outcome_ says Connected.
        atStart_ = outcome_.gate; // the pending versions and the data version before the run
        StartEvents();
        return std::nullopt;
    }
    StartEvents();
    // Most refusals printed their message on the way; these say it here.
    if (start == StartOutcome::GateFailedPackage)
        std::fprintf(err_, "%s\n", str::PackageUnreadable);
    else if (start == StartOutcome::NoInstallation || start == StartOutcome::NoConnection)
        std::fprintf(err_, "%s\n",
                     str::Format(str::NoConnectionBecause,
                                 start == StartOutcome::NoInstallation ? str::InstallationNotFound : str::SeeErrorAbove)
                         .c_str());
    return ExitStatus(outcome_);
}

namespace {

bool signalArrived()
{
    return TerminationSignals::Received() != 0;
}

} // namespace

int ConsoleRun::Update()
{
    // In any other state there is nothing to confirm, and the outcome is simply read again.
    if (frm_.State() == TImportState::isIntro) {
        // What the update changes: every table read before its first change and after its end.
        std::optional<DatabaseDigest> before;
        // If the reading fails for a reason other than a signal, `before` stays empty and the
        // update runs without a change report.
        if (reportsChanges()) {
            before = readDigest();
            if (signalArrived()) { // it stopped the reading: the update does not begin
                frm_.SetState(TImportState::isCancelled);
                outcome_ = frm_.Outcome();
                outcome_.start = StartOutcome::Stopped;
                outcome_.cause = str::ChangesStoppedBySignal;
                return ExitStatus(outcome_);
            }
        }
        frm_.NextButtonClick(); // the intro's boxes stand confirmed by the command line
        // Replaces the whole outcome, so reportChanges has to follow it: the changes it stores
        // there would otherwise be lost.
        outcome_ = frm_.FinishButtonClick();
        if (before)
            reportChanges(*before);
    } else {
        outcome_ = frm_.Outcome();
    }
    return ExitStatus(outcome_);
}

bool ConsoleRun::reportsChanges() const
{
    return kind_ == RunKind::Rehearsal || options_.reportChanges;
}

// A report that cannot be made is a warning: the update's own outcome stands as it is.
std::optional<DatabaseDigest> ConsoleRun::readDigest()
{
    try {
        return DatabaseDigest::Read(frm_.Subsystems().session.Database(), signalArrived);
    } catch (const std::exception& e) {
        if (!signalArrived()) // a signal's stop is said as the run's end
            Warn(str::Format(str::ChangesFailed, ErrorText(e)));
        return std::nullopt;
    }
}

void ConsoleRun::reportChanges(const DatabaseDigest& before)
{
    // A run a termination signal ended ends now, and one whose connection is gone has nothing to read.
    if (outcome_.signal != 0 || !frm_.Subsystems().session.Database().Connected())
        return;
    ChangeReport report;
    try {
        report = CompareWithDatabase(before, frm_.Subsystems().session.Database(), signalArrived);
    } catch (const std::exception& e) {
        Warn(str::Format(str::ChangesFailed, ErrorText(e)));
        return;
    }
    report.dataVersionBefore = atStart_.dataVersion;
    // The last version applied is the new one: starting at 41 with 42 and 43 applied gives 43, and
    // with none applied it stays 41.
    report.dataVersionAfter = outcome_.versionsApplied.empty() ? atStart_.dataVersion : outcome_.versionsApplied.back();
    report.scripts = scripts_;
    const std::string table = ChangesTable(report);
    std::fprintf(human_, "%s", table.c_str());
    std::fflush(human_);
    frm_.Log().Write(str::Format(str::LogChanges, std::to_string(report.tablesRead), std::to_string(report.rowsRead),
                                 FixedPoint(report.seconds, 2)));
    // The log takes the table line by line, without the line ends. For "a\nb\n" the first pass
    // finds 1 and writes "a", the second starts at 2, finds 3 and writes "b", and the search from
    // 4 ends the loop. Text after the last line end would not be logged.
    std::size_t from = 0;
    for (std::size_t to; (to = table.find('\n', from)) != std::string::npos; from = to + 1)
        frm_.Log().Write(table.substr(from, to - from));
    // Goes through the view so that onEvent passes it to the event stream; it has to precede the
    // move below, which empties the report.
    view_.Report(ChangesEvent{report});
    outcome_.changes = std::move(report);
}

int ConsoleRun::End(int status, const std::function<void(JsonWriter&)>& more)
{
    // Checked before the log and the object are finished, so that the warning still gets into
    // both. Status is returned unchanged, and the final page is left to Close.
    if (events_ && !events_->Failure().empty())
        Warn(str::Format(str::EventsGivenUp, events_->Failure()));
    frm_.Log().End(outcome_, status);
    writeEnd(outcome_, status, more);
    return status;
}

void ConsoleRun::writeEnd(const RunOutcome& outcome, int status, const std::function<void(JsonWriter&)>& more)
{
    if (!options_.json && !events_)
        return;
    const std::string object = json(outcome, status, more);
    if (options_.json)
        std::fprintf(out_, "%s\n", object.c_str());
    if (events_) {
        // A run can end before its stream was started, for instance by a signal during the attach;
        // this puts a start before the end even then.
        StartEvents();
        events_->End(object);
    }
}

void ConsoleRun::Close(int status)
{
    // nowhere_ is set only under --quiet, so a quiet run that fails still shows its final page, on
    // the error output.
    printFinalPage(outcome_, nowhere_ && status != 0 ? err_ : human_);
    frm_.FormClose();
}

// Has to be called before End, which writes the outcome to the log and the object.
void ConsoleRun::SetCause(const std::string& cause)
{
    frm_.Log().Write(std::string(str::CauseHeading) + " " + cause, RunLog::Severity::Error);
    outcome_.cause = cause;
}

void ConsoleRun::Warn(const std::string& text)
{
    frm_.Warn(text);
    // The same text is listed once in the outcome, however often it is raised.
    if (std::find(outcome_.warnings.begin(), outcome_.warnings.end(), text) == outcome_.warnings.end())
        outcome_.warnings.push_back(text);
}

void ConsoleRun::printFinalPage(const RunOutcome& outcome, std::FILE* to)
{
    view_.PrintFinalPage(to, FinalTitleOf(outcome.state), FinalTextOf(outcome, hotline_), outcome.timeLines);
}

// The machine-readable end of a run.
std::string ConsoleRun::json(const RunOutcome& outcome, int status, const std::function<void(JsonWriter&)>& more) const
{
    // The versions and the pending list come from the reading at the start, so after an update
    // they still describe the database as it was found. Only "reconcilePending" below is taken
    // from the outcome passed in.
    const GateReading& gate = atStart_;
    const bool connected = outcome.start == StartOutcome::Connected;
    JsonWriter j;
    j.BeginObject();
    j.Key("mode").String(JsonNameOf(kind_));
    WriteOutcome(j, outcome, status);
    j.Key("database").BeginObject();
    j.Key("structureVersion");
    connected ? j.Number(int64_t{gate.structureVersion}) : j.Null();
    j.Key("dataVersion");
    connected ? j.Number(int64_t{gate.dataVersion}) : j.Null();
    j.Key("edition").StringOrNull(connected ? gate.edition : std::string());
    j.EndObject();
    j.Key("package").BeginObject();
    j.Key("structureVersion");
    connected ? j.Number(int64_t{gate.packageStructureVersion}) : j.Null();
    j.Key("minimumDataVersion");
    connected ? j.Number(int64_t{gate.minimumDataVersion}) : j.Null();
    j.EndObject();
    j.Key("pending").BeginArray();
    for (const int32_t version : gate.pending)
        j.Number(int64_t{version});
    j.EndArray();
    j.Key("reconcilePending").Bool(connected && outcome.gate.reconcilePending);
    // Counted from the construction of this ConsoleRun, so the time Prepare took is not included.
    j.Key("seconds").Number(SecondsSince(started_));
    // The mode's keys land at the top level of the object, so the callback must close whatever it
    // opens.
    if (more)
        more(j);
    j.EndObject();
    return j.Text();
}

// Holds "mode" as null and the outcome's keys; "database", "package" and "pending" are absent, as
// no gate was read.
std::string UsageJson(const std::string& cause)
{
    RunOutcome outcome;
    outcome.cause = cause;
    JsonWriter j;
    j.BeginObject();
    j.Key("mode").Null();
    WriteOutcome(j, outcome, kExitUsage);
    j.EndObject();
    return j.Text();
}

// Writes keys into an object the caller has already begun and will end itself.
void WriteOutcome(JsonWriter& j, const RunOutcome& outcome, int status)
{
    j.Key("status").Number(int64_t{status});
    j.Key("state").String(StateName(outcome.state));
    j.Key("applied").BeginArray();
    for (const int32_t version : outcome.versionsApplied)
        j.Number(int64_t{version});
    j.EndArray();
    j.Key("files").BeginArray();
    for (const LoadedFile& file : outcome.files) {
        j.BeginObject();
        j.Key("version").Number(int64_t{file.version});
        j.Key("file").String(file.file);
        j.Key("lines").Number(file.lines);
        j.Key("seconds").Number(file.seconds);
        j.EndObject();
    }
    j.EndArray();
    j.Key("cause").StringOrNull(outcome.cause);
    j.Key("warnings").BeginArray();
    for (const std::string& warning : outcome.warnings)
        j.String(warning);
    j.EndArray();
    j.Key("log").StringOrNull(outcome.logFile);
    j.Key("backup").StringOrNull(outcome.backupFile);
    j.Key("changes"); // the rehearsal's, and the run's asked with --report-changes
    // Both arms of the conditional must be void, hence the cast on the null.
    outcome.changes ? WriteChanges(j, *outcome.changes) : void(j.Null());
    j.Key("seal");
    // The early return skips whatever follows, so "seal" has to stay the last key written here.
    if (!outcome.seal.checked) {
        j.Null(); // no connect came as far as the package
        return;
    }
    WriteSealJson(j, outcome.seal);
}

} // namespace rv
