#include "app/wizard/TMainFrm.h"

#include "app/wizard/ErrorRoute.h"
#include "app/wizard/PageTexts.h"
#include "app/wizard/TerminationSignals.h"

#include "maintenance/BackupModeMend.h"

#include "support/ResourceStrings.h"
#include "db/ConnectFailure.h"
#include "db/ConnectPolicy.h"
#include "db/IBErrors.h"
#include "install/ConnectFrame.h"
#include "install/InstallTarget.h"
#include "install/RegFile.h"
#include "package/FieldList.h"
#include "package/IniProfile.h"
#include "support/Latin1.h"
#include "support/PathMap.h"
#include "support/VersionInfo.h"

#include <algorithm>

namespace rv {

namespace {

// The program's folder, completed with its separator (a root folder stays itself).
std::string packageFolder(std::string exeDir)
{
    while (exeDir.size() > 1 && (exeDir.back() == '/' || exeDir.back() == '\\'))
        exeDir.pop_back();
    return AddBackslash(exeDir);
}

} // namespace

TMainFrm::TMainFrm(WizardView& view, WizardSettings settings, std::string exeDir, RunControl* control)
    : view_(view), settings_(std::move(settings)), FExeDir(packageFolder(std::move(exeDir))),
      gate_(session_, *this, FExeDir), loader_(session_, *this), script_(session_, *this), backup_(session_, *this),
      reconciler_(session_, *this),
      run_(session_, *this, gate_, backup_, loader_, script_, [this] { reconciler_.ReconcileStockLinks(); }),
      FBConnectFrame(std::make_unique<TFBConnectFrame>(view_)),
      ownControl_(control ? nullptr : std::make_unique<RunControl>()), control_(control ? *control : *ownControl_)
{
    session_.Database().AfterConnect = [this](Connection& c) { afterConnect(c); };
    ApplyConnectionSettings(session_.Database(), settings_);
    loader_.Format = NumberFormat{settings_.DecimalSeparator, settings_.ThousandsSeparator};
    backup_.Settings = BackupSettings{settings_.BackupFolder, settings_.BackupKeep};
    session_.Config().OnDroppedError = [this](const std::string& text) { Warn(text); };
    gate_.SetSealPolicy(settings_.Seal);
    log_.OnWriteError = [this](const std::string& text) { view_.ShowWarning(text); };
    log_.CheckSummary = [this] {
        std::string pending;
        for (const VersionEntry& entry : gate_.FVersionList())
            pending += (pending.empty() ? "" : ", ") + entry.number.Text();
        return str::Format(str::LogCheckSummary, std::to_string(session_.CurDataVersion()), gate_.FEdition(),
                           pending.empty() ? "-" : pending);
    };
}

TMainFrm::~TMainFrm()
{
    if (!control_.Closed()) {
        try {
            FormClose();
        } catch (...) {
        }
    }
}

void TMainFrm::InitTexts()
{
    ShowPageTexts(view_);
}

StartOutcome TMainFrm::FormCreate()
{
    InitTexts();
    SetState(TImportState::isIntro);
    if (!FileExists(FExeDir + "RVIMPORT.INI")) {
        view_.MessageBox(str::PackageFileMissing, MsgIcon::Error, MsgButtons::Ok);
        return startOutcome_ = StartOutcome::NoPackage;
    }
    view_.ShowPage(Page::pgIntro);
    view_.SetNextEnabled(false);
    if (!settings_.PasswordRefused.empty()) {
        log_.Write(str::Format(str::WarningLine, settings_.PasswordRefused), RunLog::Severity::Warning);
        view_.MessageBox(settings_.PasswordRefused, MsgIcon::Warning, MsgButtons::Ok);
    }
    startOutcome_ = StartOutcome::NoConnection;
    Handle([&] { startupConnection(); });
    return startOutcome_;
}

void TMainFrm::startupConnection()
{
    FConnectSection = "CONNECT";
    FBConnectFrame->SetLocal(false);
    FBConnectFrame->SetMode(InstallMode::RavendixPro);

    if (connectionChoice_) {
        FBConnectFrame->SetLocal(connectionChoice_->protocol == Protocol::cpLocal);
        connectAtStart(*connectionChoice_, true); // the error's message says why
        return;
    }

    try {
        const RegFile registry(settings_.RegistryFile);
        if (!GetInstallInfo(FInstallInfo, {registry, settings_.InstallerId, settings_.CommonAppData})) {
            pages_.SetPageEnabled(Page::pgDbConfig, true);
            startOutcome_ = StartOutcome::NoInstallation;
            return;
        }
    } catch (...) {
        // The user can still name the database by hand; the error itself is shown by the routing.
        pages_.SetPageEnabled(Page::pgDbConfig, true);
        startOutcome_ = StartOutcome::NoInstallation;
        throw;
    }
    FBConnectFrame->SetLocal(FInstallInfo.Local);
    FBConnectFrame->SetMode(FInstallInfo.Mode);
    setHelpCaption();
    log_.Write(str::Format(str::LogInstallation, std::to_string(static_cast<int>(FInstallInfo.Mode)),
                           FInstallInfo.Local ? str::LogLocal : str::LogClientServer,
                           MapPath(FInstallInfo.SettingsFile)));
    connectAtStart(InstallationTarget(FInstallInfo, FConnectSection), false);
}

void TMainFrm::connectAtStart(const ConnectionTarget& target, bool rethrow)
{
    session_.Database().SetTarget(target);
    try {
        session_.Database().Connect();
        startOutcome_ = StartOutcome::Connected;
    } catch (...) {
        pages_.SetPageEnabled(Page::pgDbConfig, true);
        startOutcome_ = connectFailure(std::current_exception());
        if (startOutcome_ != StartOutcome::NoConnection)
            return;
        logNoConnection(std::current_exception());
        if (rethrow)
            throw;
    }
}

StartOutcome TMainFrm::connectFailure(const std::exception_ptr& error)
{
    if (stoppedBySignalOrCancel(error)) {
        // A termination signal stopped a statement of the guard or the gate: nothing was changed.
        try {
            if (session_.Database().Connected())
                session_.Database().Disconnect();
        } catch (...) {
            // an aborted link has nothing left to close
        }
        log_.Write(str::LogStatementCancelled);
        if (control_.StoppedBySignal()) // the final text says where it stopped: the person asked for nothing
            cause_ = log_.Kind() == RunKind::Check ? str::CheckStoppedBySignal : str::GateStoppedBySignal;
        SetState(TImportState::isCancelled);
        return StartOutcome::Stopped;
    }
    if (refusedByGuard(error))
        return StartOutcome::RunGuardHeld;
    if (const Admission refusal = RefusalOf(error, session_.Database()); refusal.refusal == Refusal::GuardUnavailable) {
        // Connected, but no run may go without the guard: said as a connect that failed.
        refuse(refusal.text);
        return StartOutcome::NoConnection;
    }
    if (!gate_.Failed())
        return StartOutcome::NoConnection;
    // Connected, but the versions cannot be checked: no update until a connect succeeds.
    reportGateFailure();
    if (gate_.SealFault())
        return StartOutcome::SealRefused;
    return gate_.PackageFault() ? StartOutcome::GateFailedPackage : StartOutcome::GateFailedDatabase;
}

void TMainFrm::logNoConnection(const std::exception_ptr& error)
{
    // The cause of the outcome too: a monitor reads why in the JSON, not only in the log. One
    // German line first, the engine's lines under it.
    cause_ = DescribeConnectFailure(error, session_.Database().protocol == Protocol::cpTCP_IP).Text();
    log_.Write(str::Format(str::LogNoConnection, session_.Database().ConnectionString(), cause_),
               RunLog::Severity::Error);
}

void TMainFrm::afterConnect(Connection& connection)
{
    guardRefusal_.clear();
    cause_.clear(); // an earlier connect's failure is no cause of this one
    const GuardAsk guard = guardPolicy_ == GuardPolicy::TakeAtConnect ? GuardAsk::Take
        : guardPolicy_ == GuardPolicy::ProbeOnly                      ? GuardAsk::ProbeForCheck
                                                                      : GuardAsk::Probe;
    const Admission admission = Admit(connection,
                                      {guard,
                                       [this](Connection& c) {
                                           // A backup lock a killed rehearsal left is ended before
                                           // anything else writes into the delta.
                                           if (const std::optional<BackupModeFinding> found = MendBackupMode(c))
                                               Warn(found->text);
                                           // The seal before the guard: a package refused for it
                                           // leaves even the import log untouched.
                                           gate_.CheckSeal();
                                       }},
                                      &guard_);
    if (admission.wire)
        log_.Write(str::Format(str::LogWire, admission.wire->encrypted ? "ja" : "nein",
                               admission.wire->authMethod.empty() ? str::Unknown : admission.wire->authMethod));
    for (const std::string& warning : admission.wireWarnings)
        Warn(warning);
    if (!admission.Admitted()) {
        connection.Disconnect();
        throw EConnectRefused(admission);
    }
    if (guard == GuardAsk::Take)
        log_.Write(str::Format(str::LogRunGuard, std::to_string(guard_.Attachment())));
    control_.Point("gate");
    ibdbAfterConnect(connection);
}

bool TMainFrm::refusedByGuard(const std::exception_ptr& error)
{
    const Admission refusal = RefusalOf(error, session_.Database());
    if (refusal.refusal != Refusal::GuardHeld && refusal.refusal != Refusal::InUse)
        return false;
    pages_.SetPageEnabled(Page::pgDbConfig, true);
    refuse(refusal.text);
    return true;
}

void TMainFrm::refuse(const std::string& text, bool disconnect)
{
    if (disconnect && session_.Database().Connected())
        session_.Database().Disconnect();
    guardRefusal_ = text;
    SetCause(text);
    view_.MessageBox(text, MsgIcon::Error, MsgButtons::Ok);
}

void TMainFrm::setHelpCaption()
{
    view_.SetButtonCaption(btnHelp, FBConnectFrame->Local() ? str::BtnClientServer : str::BtnSingleUser);
}

void TMainFrm::SetState(TImportState state)
{
    FState = state;
    view_.SetVisible(Control::lblStartTime, state == TImportState::isFinished);
    view_.SetVisible(Control::lblEndTime, state == TImportState::isFinished);
    switch (state) {
    case TImportState::isNone:
    case TImportState::isIntro: break;
    case TImportState::isDbCheck:
        view_.SetText(Control::lblDBCheckInfo, str::ReconcilePartNumbers);
        pages_.SetActivePage(Page::pgDBCheck);
        break;
    case TImportState::isImporting: pages_.SetActivePage(Page::pgProgress); break;
    default: // a final state: the info page says how it came out
        view_.SetPageTitle(Page::pgInfo, FinalTitleOf(state));
        view_.SetText(Control::lblMsg, FinalTextOf(Outcome(), settings_.Hotline));
        pages_.SetActivePage(Page::pgInfo);
        break;
    }
    const bool working
        = state == TImportState::isIntro || state == TImportState::isDbCheck || state == TImportState::isImporting;
    view_.SetButtonCaption(btnCancel, working ? str::BtnCancel : str::BtnClose);
}

RunOutcome TMainFrm::Outcome() const
{
    RunOutcome outcome;
    outcome.start = startOutcome_;
    outcome.state = FState;
    outcome.backupFailed = backup_.Failed();
    outcome.cause = !cause_.empty() ? cause_ : guardRefusal_;
    outcome.outOfSpace = outOfSpace_;
    outcome.warnings = warnings_;
    outcome.versionsApplied = run_.VersionsApplied();
    outcome.files = run_.FilesLoaded();
    if (outcome.state == TImportState::isFinished)
        outcome.timeLines = run_.TimeLines();
    outcome.backupFile = backup_.File();
    outcome.logFile = log_.File();
    outcome.logIncomplete = log_.Incomplete();
    if (outcome.logIncomplete) // a monitor learns it from the warnings, as the person from the final text
        outcome.warnings.push_back(log_.WriteFailure());
    outcome.seal = gate_.Seal();
    outcome.signal = TerminationSignals::Received();
    if (startOutcome_ == StartOutcome::Connected)
        outcome.gate = ReadingOf(gate_, session_.CurDataVersion());
    return outcome;
}

void TMainFrm::Warn(const std::string& text)
{
    // Said once: a rehearsal hears of its link before the copy, and its update connects again.
    if (std::find(warnings_.begin(), warnings_.end(), text) != warnings_.end())
        return;
    log_.Write(str::Format(str::WarningLine, text), RunLog::Severity::Warning);
    warnings_.push_back(text);
    view_.ShowWarning(text);
}

void TMainFrm::Report(const RunEvent& event)
{
    const auto* started = std::get_if<VersionStarted>(&event);
    const std::vector<VersionEntry>& versions = gate_.FVersionList();
    if (started && !versions.empty() && versions.front().number.ValueOr(0) == started->version) {
        wholeRun_.Begin(RecordCountsOf(gate_)); // the run's first version: the whole is measured
    }
    if (const std::optional<std::string> text = wholeRun_.Take(event, WholeRunLine::Clock::now()))
        view_.SetText(Control::lblWholeRun, *text);
    view_.Report(event);
}

void TMainFrm::SetCause(const std::string& cause)
{
    cause_ = cause;
    log_.Write(std::string(str::CauseHeading) + " " + cause, RunLog::Severity::Error);
}

// --- page flow -----------------------------------------------------------------------------

void TMainFrm::NextButtonClick()
{
    Handle([&] {
        bool stop = false;
        if (pages_.ActivePage() == Page::pgDbConfig)
            pgDbConfigNextButtonClick(stop);
        if (!stop)
            pages_.Next();
    });
}

void TMainFrm::BackButtonClick()
{
    Handle([&] { pages_.Back(); });
}

RunOutcome TMainFrm::FinishButtonClick()
{
    if (pages_.ActivePage() != Page::pgUpdateInfo || control_.RunBegun())
        return Outcome();
    std::optional<RunControl::RunScope> run(std::in_place, control_);
    control_.SetStatementStopper([this] {
        log_.Write(str::LogStatementCancelled);
        session_.Database().CancelRunningStatement();
    });
    cause_.clear();
    log_.Write(str::LogRunStart);
    Handle([&] {
        // The window holds the guard for the run alone, not while it stands open on a page.
        struct LetGo {
            RunGuard& guard;
            bool active;
            ~LetGo()
            {
                if (active)
                    guard.Release();
            }
        } letGo{guard_, guardPolicy_ == GuardPolicy::TakeAtRun};
        try {
            control_.Point("run-begins");
            // A cancel confirmed before the run's first step ends it here: nothing is changed.
            auto cancelledBeforeItBegan = [&] {
                takeCancel();
                return FState == TImportState::isCancelled;
            };
            if (cancelledBeforeItBegan())
                return;
            if (guardPolicy_ == GuardPolicy::TakeAtRun && !takeGuardForRun())
                return;
            if (cancelledBeforeItBegan())
                return;
            JvWizardFinishButtonClick();
        } catch (...) {
            runInterrupted(std::current_exception());
            if (!stoppedBySignalOrCancel(std::current_exception()))
                throw; // the error's own message or dialog as well
        }
    });
    run.reset();
    // An error left the run without an outcome: it failed.
    const bool unfinished = FState == TImportState::isImporting || FState == TImportState::isDbCheck;
    RunOutcome outcome = Outcome();
    if (unfinished)
        outcome.state = TImportState::isFailed;
    // The window was closed while the run unwound: the thread that holds the session closes it.
    if (control_.CloseAsked() && !control_.Closed()) {
        Handle([&] { FormClose(); });
        control_.MarkClosed();
        view_.CloseWindow();
    }
    return outcome;
}

bool TMainFrm::takeGuardForRun()
{
    cause_.clear(); // an earlier Finish's refusal is no cause of this run
    try {
        // The package again, as it lies now: it may have been changed while the window stood open.
        gate_.CheckSeal();
    } catch (const ESealBroken&) {
        reportGateFailure();
        return false;
    }
    try {
        guard_.Take();
    } catch (const Exception&) {
        const Admission refusal = RefusalOf(std::current_exception(), session_.Database());
        if (refusal.Admitted())
            throw;
        refuse(refusal.text, false); // the session stays: Finish may be pressed again
        return false;
    }
    log_.Write(str::Format(str::LogRunGuard, std::to_string(guard_.Attachment())));
    // The versions again, under the guard: a run that worked since the connect may have applied
    // some, or all.
    ibdbAfterConnect(session_.Database());
    return FState == TImportState::isIntro;
}

void TMainFrm::HelpButtonClick()
{
    if (pages_.ActivePage() == Page::pgDbConfig)
        Handle([&] { pgDbConfigHelpButtonClick(); });
}

void TMainFrm::ApplicationEventsIdle()
{
    if (!control_.Closed())
        pages_.UpdateIntroGate();
}

bool TMainFrm::stoppedBySignalOrCancel(const std::exception_ptr& error) const
{
    return IsCancel(error) || (control_.StoppedBySignal() && IsConnectionLost(error));
}

void TMainFrm::runInterrupted(const std::exception_ptr& error)
{
    if (stoppedBySignalOrCancel(error)) {
        log_.Write(str::LogStatementCancelled);
        if (FState != TImportState::isCancelled)
            SetState(TImportState::isCancelled);
        return;
    }
    outOfSpace_ = IsOutOfSpace(error);
    if (FState == TImportState::isImporting || FState == TImportState::isDbCheck) {
        SetCause(ErrorText(error));
        SetState(TImportState::isFailed);
    } else if (cause_.empty()) {
        SetCause(ErrorText(error)); // the state was set where it failed; the page gets the cause
        SetState(FState);
    }
}

void TMainFrm::reportGateFailure()
{
    cause_ = gate_.FailureCause(); // the gate logged it
    view_.MessageBox(str::Format(gate_.SealFault() ? str::SealRefusedText : str::GateFailed, gate_.FailureCause()),
                     MsgIcon::Error, MsgButtons::Ok);
}

// --- closing -------------------------------------------------------------------------------

bool TMainFrm::FormCloseQuery(bool confirmed)
{
    // A run is at work from Finish on, before its state says so (isIntro while it starts): it is
    // asked about, never closed under. The run goes on while the question is open, and pauses at
    // its next check point; a confirmed cancel is taken there by the thread that runs, which alone
    // changes the run's state.
    switch (control_.AskCancel()) {
    case RunControl::Ask::Free: return true;
    case RunControl::Ask::Busy: // the question is open: nothing more to ask
        if (confirmed)
            control_.CancelQuestionAnswered(true); // the end request answers the open question
        break;
    case RunControl::Ask::Ask:
        control_.CancelQuestionAnswered(
            confirmed
            || view_.MessageBox(str::CancelQuestion, MsgIcon::Confirmation, MsgButtons::YesNo) == MsgResult::Yes);
        break;
    }
    if (control_.OnRunThread())
        takeCancel(); // asked from within the run (the console's end request): taken at once
    return false;
}

void TMainFrm::takeCancel()
{
    if (!control_.TakeCancel())
        return;
    if (control_.RunAtWork() || FState == TImportState::isImporting || FState == TImportState::isDbCheck)
        SetState(TImportState::isCancelled);
}

void TMainFrm::FormClose()
{
    if (log_.Kind() == RunKind::Window)
        log_.End(Outcome()); // the console's runs write their end with the exit status
    if (session_.Database().Connected())
        session_.Database().Disconnect();
    control_.MarkClosed();
}

void TMainFrm::CloseRequest()
{
    requestClose(false);
}

void TMainFrm::EndRequest()
{
    requestClose(true);
}


void TMainFrm::requestClose(bool confirmed)
{
    if (control_.Closed() || control_.CloseAsked())
        return;
    bool mayClose = false;
    Handle([&] { mayClose = FormCloseQuery(confirmed); });
    if (!mayClose && !(confirmed && control_.RunAtWork()))
        return;
    if (control_.RunAtWork() || control_.SessionLent()) {
        // A run or a worker holds the session: the window goes now, the database is closed by the
        // thread that holds it, when the run has returned.
        control_.CloseAfterWork();
        view_.CloseWindow();
        return;
    }
    Handle([&] { FormClose(); });
    view_.CloseWindow();
}

// --- error routing -------------------------------------------------------------------------

void TMainFrm::ApplicationEventsException(std::exception_ptr error)
{
    log_.Write(str::Format(str::LogError, ErrorText(error)), RunLog::Severity::Error);
    const ErrorRoute route = ShowError(view_, error);
    if (route.locationPage)
        pages_.SetPageEnabled(Page::pgDbConfig, true);
    if (route.runFails && FState == TImportState::isImporting)
        SetState(TImportState::isFailed);
}

// --- location page -------------------------------------------------------------------------

void TMainFrm::pgDbConfigNextButtonClick(bool& stop)
{
    if (!FBConnectFrame->Validate()) {
        stop = true;
        return;
    }
    if (session_.Database().Connected())
        session_.Database().Disconnect();
    if (FBConnectFrame->Local()) {
        session_.Database().SetTarget(ConnectionTarget::Local(FBConnectFrame->DatabaseFile()));
    } else {
        // Where the page asked for the file (Ravendix Pro, no installation, or an installation whose
        // registry could not be read), it is the database: use it.
        const bool fileAsked = FBConnectFrame->Mode() != InstallMode::Ravendix;
        session_.Database().SetTarget(
            ConnectionTarget::Remote(FBConnectFrame->ServerName(), fileAsked ? FBConnectFrame->DatabaseFile() : "rv"));
    }
    try {
        session_.Database().Connect();
        startOutcome_ = StartOutcome::Connected;
    } catch (...) {
        stop = true;
        if (refusedByGuard(std::current_exception()))
            return;
        if (gate_.Failed()) {
            reportGateFailure();
            return;
        }
        logNoConnection(std::current_exception());
        // The cause a person can act on and where the log is; the engine's text behind a button.
        const ConnectFailure failure
            = DescribeConnectFailure(std::current_exception(), session_.Database().protocol == Protocol::cpTCP_IP);
        std::string text = std::string(str::ConnectFailed) + ":\n" + failure.summary;
        if (!log_.File().empty())
            text += "\n\n" + str::Format(str::ConnectLogHint, log_.File());
        view_.DetailedError(text, failure.details);
    }
}

void TMainFrm::pgDbConfigHelpButtonClick()
{
    FBConnectFrame->SetLocal(!FBConnectFrame->Local());
    setHelpCaption();
}

} // namespace rv
