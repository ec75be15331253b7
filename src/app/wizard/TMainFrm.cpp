#include "app/wizard/TMainFrm.h"

#include <cstring>

#include "support/ResourceStrings.h"
#include "db/IBErrors.h"
#include "install/ConnectFrame.h"
#include "install/RegFile.h"
#include "package/FieldList.h"
#include "package/IniProfile.h"
#include "support/Latin1.h"
#include "support/PathMap.h"
#include "support/VersionInfo.h"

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

TMainFrm::TMainFrm(WizardView& view, WizardSettings settings, std::string exeDir)
    : view_(view), settings_(std::move(settings)), FExeDir(packageFolder(std::move(exeDir))),
      gate_(session_, *this, FExeDir), loader_(session_, *this), script_(session_, *this),
      backup_(session_, *this), reconciler_(session_, *this),
      run_(session_, *this, gate_, backup_, loader_, script_, [this] { reconciler_.ReconcileStockLinks(); }, FExeDir),
      FBConnectFrame(std::make_unique<TFBConnectFrame>(view_))
{
    session_.Database().AfterConnect = [this](Connection& c) { afterConnect(c); };
    ApplyConnectionSettings(session_.Database(), settings_);
    loader_.Format = NumberFormat{settings_.DecimalSeparator, settings_.ThousandsSeparator};
    backup_.Settings = BackupSettings{settings_.BackupFolder, settings_.BackupKeep};
    session_.Config().OnDroppedError = [this](const std::string& text) { Warn(text); };
    log_.OnWriteError = [this](const std::string& text) { view_.ShowWarning(text); };
}

TMainFrm::~TMainFrm()
{
    if (!closed_) {
        try {
            FormClose();
        } catch (...) {
        }
    }
}

void TMainFrm::InitTexts()
{
    {
        const TvlVersionInfo info;
        view_.SetWindowCaption(std::string(str::AppTitle) + " [ " + info.FileVersion + " ]");
    }
    struct PageTexts {
        Page page;
        const char* title;
        const char* subtitle;
    };
    for (const PageTexts& p : {PageTexts{Page::pgIntro, str::IntroTitle, str::IntroSubtitle},
                               PageTexts{Page::pgDbConfig, str::DbConfigTitle, str::DbConfigSubtitle},
                               PageTexts{Page::pgUpdateInfo, str::UpdateInfoTitle, str::UpdateInfoSubtitle},
                               PageTexts{Page::pgProgress, str::ProgressTitle, str::ProgressSubtitle},
                               PageTexts{Page::pgDBCheck, str::DBCheckTitle, str::DBCheckSubtitle},
                               PageTexts{Page::pgInfo, str::Placeholder, ""}}) {
        view_.SetPageTitle(p.page, p.title);
        view_.SetPageSubtitle(p.page, p.subtitle);
    }
    const std::pair<Control, const char*> labels[] = {
        {Control::lblStepinfo, str::IntroStepinfo},   {Control::cbBackup, str::IntroBackup},
        {Control::cbNoUser, str::IntroNoUser},        {Control::lblCurDataVersion, str::CurDataVersion},
        {Control::lblUpdateFiles, str::UpdateFiles},  {Control::lblFileProgress, str::FileProgress},
        {Control::lblTotalProgress, str::TotalProgress}, {Control::lblDBCheck, str::DBCheckLabel},
        {Control::lblProgress, str::DBCheckProgress}, {Control::lblMsgClose, str::MsgClose},
    };
    for (const auto& [control, text] : labels)
        view_.SetText(control, text);
    for (Control control : {Control::lblCurDataVers1, Control::lblImportVers, Control::lblImportCaption, Control::lblImportGroup,
                                Control::lblImportInfo, Control::lblDBCheckInfo, Control::lblMsg, Control::lblStartTime, Control::lblEndTime})
        view_.SetText(control, str::Placeholder);
    view_.SetVisible(Control::lblStartTime, false);
    view_.SetVisible(Control::lblEndTime, false);
    view_.SetButtonCaption(btnBack, str::BtnBack);
    view_.SetButtonCaption(btnNext, str::BtnNext);
    view_.SetButtonCaption(btnFinish, str::BtnFinish);
    view_.SetButtonCaption(btnCancel, str::BtnCancel);
    view_.SetButtonCaption(btnHelp, str::BtnSingleUser);
}

StartOutcome TMainFrm::FormCreate()
{
    InitTexts();
    SetState(TImportState::isIntro);
    view_.ShowPage(Page::pgIntro);
    view_.SetNextEnabled(false);
    if (!FileExists(FExeDir + "RVIMPORT.INI")) {
        view_.MessageBox(str::PackageFileMissing, MsgIcon::Error, MsgButtons::Ok);
        return StartOutcome::NoPackage;
    }
    if (!settings_.PasswordRefused.empty()) {
        log_.Write(str::Format(str::WarningLine, settings_.PasswordRefused));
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
    FBConnectFrame->SetMode(4);

    if (connectionChoice_) {
        FBConnectFrame->SetLocal(connectionChoice_->protocol == Protocol::cpLocal);
        session_.Database().SetTarget(*connectionChoice_);
        try {
            session_.Database().Connect();
            startOutcome_ = StartOutcome::Connected;
        } catch (...) {
            SetPageEnabled(Page::pgDbConfig, true);
            startOutcome_ = connectFailure(std::current_exception());
            if (startOutcome_ == StartOutcome::NoConnection)
                throw; // its message says why
        }
        return;
    }

    try {
        const RegFile registry(settings_.RegistryFile);
        if (!GetInstallInfo(FInstallInfo, {registry, settings_.InstallerId, settings_.CommonAppData})) {
            SetPageEnabled(Page::pgDbConfig, true);
            startOutcome_ = StartOutcome::NoInstallation;
            return;
        }
    } catch (...) {
        // The user can still name the database by hand; the error itself is shown by the routing.
        SetPageEnabled(Page::pgDbConfig, true);
        startOutcome_ = StartOutcome::NoInstallation;
        throw;
    }
    FBConnectFrame->SetLocal(FInstallInfo.Local);
    FBConnectFrame->SetMode(FInstallInfo.Mode);
    setHelpCaption();
    log_.Write(str::Format(str::LogInstallation, std::to_string(FInstallInfo.Mode),
                           FInstallInfo.Local ? str::LogLocal : str::LogClientServer, MapPath(FInstallInfo.SettingsFile)));
    try {
        connectFromInstallation();
        startOutcome_ = StartOutcome::Connected;
    } catch (...) {
        SetPageEnabled(Page::pgDbConfig, true);
        startOutcome_ = connectFailure(std::current_exception());
        if (startOutcome_ == StartOutcome::NoConnection)
            log_.Write(str::Format(str::LogNoConnection, ErrorText(std::current_exception())));
    }
}

StartOutcome TMainFrm::connectFailure(const std::exception_ptr& error)
{
    if (refusedByGuard(error))
        return StartOutcome::RunGuardHeld;
    try {
        std::rethrow_exception(error);
    } catch (const ERunGuardUnavailable& e) {
        // Connected, but no run may go without the guard: said as a connect that failed.
        if (session_.Database().Connected())
            session_.Database().Disconnect();
        SetCause(e.what());
        log_.Write(std::string(str::CauseHeading) + " " + e.what());
        view_.MessageBox(e.what(), MsgIcon::Error, MsgButtons::Ok);
        return StartOutcome::NoConnection;
    } catch (...) {
    }
    if (!gate_.Failed())
        return StartOutcome::NoConnection;
    // Connected, but the versions cannot be checked: no update until a connect succeeds.
    reportGateFailure();
    return gate_.PackageFault() ? StartOutcome::GateFailedPackage : StartOutcome::GateFailedDatabase;
}

ConnectionTarget TMainFrm::installationTarget() const
{
    const IniProfile ini(FInstallInfo.SettingsFile);
    if (FInstallInfo.Local)
        return ConnectionTarget::Local(FInstallInfo.Mode == 5 ? AddBackslash(ini.ReadString(FConnectSection, "DBFolder")) + "rv.fdb"
                                                              : ini.ReadString(FConnectSection, "PATH"));
    return ConnectionTarget::Remote(ini.ReadString(FConnectSection, "Server"),
                                    FInstallInfo.Mode == 4 ? ini.ReadString(FConnectSection, "PATH") : "rv");
}

std::optional<ConnectionTarget> TMainFrm::InstalledDatabase()
{
    FConnectSection = "CONNECT";
    const RegFile registry(settings_.RegistryFile);
    if (!GetInstallInfo(FInstallInfo, {registry, settings_.InstallerId, settings_.CommonAppData}))
        return std::nullopt;
    return installationTarget();
}

void TMainFrm::connectFromInstallation()
{
    session_.Database().SetTarget(installationTarget());
    session_.Database().Connect();
}

void TMainFrm::afterConnect(Connection& connection)
{
    guardRefusal_.clear();
    // A database left shut down (a restore that did not end) must not be updated or judged by its
    // half-filled configuration.
    if (const int mode = connection.ShutdownMode(); mode != 0) {
        const std::string target = connection.ConnectionString();
        connection.Disconnect();
        throw EConnectFailed(str::Format(str::DatabaseShutDown, target, "(MON$SHUTDOWN_MODE " + std::to_string(mode) + ")"));
    }
    if (guardPolicy_ == GuardPolicy::TakeAtConnect) {
        guard_.Take();
        log_.Write(str::Format(str::LogRunGuard, std::to_string(guard_.Attachment())));
    } else if (const std::optional<RunHolder> holder = guard_.Probe()) {
        throw ERunGuardHeld(guardPolicy_ == GuardPolicy::ProbeOnly && holder->attachment != 0
                                ? str::Format(str::RunGuardRunning, holder->since, std::to_string(holder->attachment))
                                : RunGuardHeldText(*holder));
    }
    if (connection.protocol == Protocol::cpTCP_IP)
        checkWire(connection);
    ibdbAfterConnect(connection);
}

void TMainFrm::checkWire(Connection& connection)
{
    const Connection::WireState wire = connection.ReadWireState();
    log_.Write(str::Format(str::LogWire, wire.encrypted ? "ja" : "nein", wire.authMethod.empty() ? str::Unknown : wire.authMethod));
    if (!wire.encrypted)
        Warn(str::Format(str::WireUnencrypted, connection.WireCrypt));
    if (wire.authMethod == "Legacy_Auth")
        Warn(str::WireLegacyLogin);
}

bool TMainFrm::refusedByGuard(const std::exception_ptr& error)
{
    std::string text;
    try {
        std::rethrow_exception(error);
    } catch (const ERunGuardHeld& e) {
        text = e.what();
    } catch (const EIB_ISCError& e) {
        text = EmbeddedInUseText(e, session_.Database());
    } catch (...) {
    }
    if (text.empty())
        return false;
    if (session_.Database().Connected())
        session_.Database().Disconnect();
    guardRefusal_ = text;
    SetPageEnabled(Page::pgDbConfig, true);
    SetCause(text);
    view_.MessageBox(text, MsgIcon::Error, MsgButtons::Ok);
    return true;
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
    auto info = [&](const char* title, const std::string& message) {
        view_.SetPageTitle(Page::pgInfo, title);
        view_.SetText(Control::lblMsg, finalMessage(state, message));
        SetActivePage(Page::pgInfo);
    };
    const std::string hotline = " " + settings_.Hotline;
    switch (state) {
    case TImportState::isNone:
    case TImportState::isIntro: break;
    case TImportState::isDbCheck:
        view_.SetText(Control::lblDBCheckInfo, str::ReconcilePartNumbers);
        SetActivePage(Page::pgDBCheck);
        break;
    case TImportState::isImporting: SetActivePage(Page::pgProgress); break;
    case TImportState::isFinished: info(str::TitleFinished, str::MsgFinished); break;
    case TImportState::isFailed: info(str::TitleError, str::MsgFailed + hotline); break;
    case TImportState::isUpToDate: info(str::TitleInformation, str::MsgUpToDate); break;
    case TImportState::isDbOutdated: info(str::TitleError, str::MsgDbOutdated); break;
    case TImportState::isCancelled: info(str::TitleCancelled, str::MsgCancelled); break;
    case TImportState::isDataTooOld: info(str::TitleError, str::MsgDataTooOld + hotline); break;
    case TImportState::isGroupFailed: info(str::TitleError, str::MsgGroupFailed); break;
    case TImportState::isScriptFailed: info(str::TitleError, str::MsgScriptFailed); break;
    }
    const bool working = state == TImportState::isIntro || state == TImportState::isDbCheck
        || state == TImportState::isImporting;
    view_.SetButtonCaption(btnCancel, working ? str::BtnCancel : str::BtnClose);
}

std::string TMainFrm::finalMessage(TImportState state, const std::string& message) const
{
    std::string text = message;
    const bool failed = state == TImportState::isFailed || state == TImportState::isGroupFailed
        || state == TImportState::isScriptFailed;
    if (failed && !cause_.empty())
        text += std::string("\n\n") + str::CauseHeading + "\n" + cause_;
    if (state == TImportState::isFinished && !backup_.File().empty())
        text += "\n\n" + str::Format(str::BackupMadeAt, backup_.File());
    // What was said on the way stays in view at the end: a window shows no warning while it works.
    if (!warnings_.empty()) {
        text += std::string("\n\n") + str::WarningsHeading;
        for (const std::string& warning : warnings_)
            text += "\n" + warning;
    }
    if (!log_.File().empty())
        text += "\n\n" + str::Format(log_.Incomplete() ? str::LogIncomplete : str::LogNamed, log_.File());
    return text;
}

void TMainFrm::Warn(const std::string& text)
{
    log_.Write(str::Format(str::WarningLine, text));
    warnings_.push_back(text);
    view_.ShowWarning(text);
}

void TMainFrm::SetCause(const std::string& cause)
{
    cause_ = cause;
    log_.Write(std::string(str::CauseHeading) + " " + cause);
}

std::string TMainFrm::OpenLog(const std::string& file, std::FILE* fallback, const char* mode)
{
    const std::string chosen = !file.empty() ? file : !settings_.LogFile.empty() ? settings_.LogFile : RunLog::DefaultFile();
    log_.Open(chosen, fallback);
    // A check that finds nothing wrong leaves one line; its lines are kept back until it ends.
    checkOnly_ = std::strcmp(mode, str::ModeCheck) == 0;
    windowRun_ = std::strcmp(mode, str::ModeWindow) == 0;
    if (checkOnly_)
        log_.Hold();
    logStart(mode);
    return log_.Warning();
}

std::string TMainFrm::checkSummary() const
{
    std::string pending;
    for (const VersionEntry& entry : gate_.FVersionList())
        pending += (pending.empty() ? "" : ", ") + entry.number.Text();
    return startLine_ + "; " + str::Format(str::LogCheckSummary, std::to_string(session_.CurDataVersion()),
                                           gate_.FEdition(), pending.empty() ? "-" : pending);
}

void TMainFrm::logStart(const char* mode)
{
    const TvlVersionInfo info;
    startLine_ = RunLog::StartLine(info.FileVersion, mode, str::Format(str::LogPackageFolder, MapPath(FExeDir)));
    log_.Write(startLine_);
    log_.Write(str::Format(str::LogSettings, settings_.FileName.empty() ? str::LogBuiltInSettings : settings_.FileName));
}

void TMainFrm::SetPageEnabled(Page page, bool enabled)
{
    pageEnabled_[static_cast<int>(page)] = enabled;
}

void TMainFrm::SetActivePage(Page page)
{
    if (!PageEnabled(page))
        return;
    activePage_ = page;
    view_.ShowPage(page);
    view_.SetNextEnabled(page != Page::pgIntro || (view_.Checked(Control::cbBackup) && view_.Checked(Control::cbNoUser)));
}

// --- page flow -----------------------------------------------------------------------------

void TMainFrm::NextButtonClick()
{
    Handle([&] {
        bool stop = false;
        if (activePage_ == Page::pgDbConfig)
            pgDbConfigNextButtonClick(stop);
        if (stop)
            return;
        for (int i = static_cast<int>(activePage_.load()) + 1; i < kPageCount; ++i)
            if (pageEnabled_[i]) {
                SetActivePage(static_cast<Page>(i));
                return;
            }
    });
}

void TMainFrm::BackButtonClick()
{
    Handle([&] {
        for (int i = static_cast<int>(activePage_.load()) - 1; i >= 0; --i)
            if (pageEnabled_[i]) {
                SetActivePage(static_cast<Page>(i));
                return;
            }
    });
}

RunOutcome TMainFrm::FinishButtonClick()
{
    if (activePage_ != Page::pgUpdateInfo || running_ > 0)
        return {FState, false};
    ++running_;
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
            if (guardPolicy_ == GuardPolicy::TakeAtRun && !takeGuardForRun())
                return;
            JvWizardFinishButtonClick();
        } catch (...) {
            runInterrupted(std::current_exception());
            if (!stoppedBySignalOrCancel(std::current_exception()))
                throw; // the error's own message or dialog as well
        }
    });
    --running_;
    // An error left the run without an outcome: it failed.
    const bool unfinished = FState == TImportState::isImporting || FState == TImportState::isDbCheck;
    const RunOutcome outcome{unfinished ? TImportState::isFailed : FState.load(), backup_.Failed()};
    if (closeAfterRun_ && !closed_) {
        Handle([&] { FormClose(); });
        closed_ = true;
        view_.CloseWindow();
    }
    return outcome;
}

bool TMainFrm::takeGuardForRun()
{
    try {
        guard_.Take();
    } catch (const std::exception& e) {
        if (!dynamic_cast<const ERunGuardHeld*>(&e) && !dynamic_cast<const ERunGuardUnavailable*>(&e))
            throw;
        guardRefusal_ = e.what();
        SetCause(e.what());
        log_.Write(std::string(str::CauseHeading) + " " + e.what());
        view_.MessageBox(e.what(), MsgIcon::Error, MsgButtons::Ok);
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
    if (activePage_ == Page::pgDbConfig)
        Handle([&] { pgDbConfigHelpButtonClick(); });
}

void TMainFrm::btnServerClick()
{
    Handle([&] { FBConnectFrame->btnServerClick(); });
}

void TMainFrm::btnFolderClick()
{
    Handle([&] { FBConnectFrame->btnFolderClick(); });
}

void TMainFrm::ApplicationEventsIdle()
{
    if (activePage_ == Page::pgIntro && !closed_)
        view_.SetNextEnabled(view_.Checked(Control::cbBackup) && view_.Checked(Control::cbNoUser));
}

bool TMainFrm::stoppedBySignalOrCancel(const std::exception_ptr& error) const
{
    return IsCancel(error) || (terminating_ && IsConnectionLost(error));
}

void TMainFrm::runInterrupted(const std::exception_ptr& error)
{
    if (stoppedBySignalOrCancel(error)) {
        log_.Write(str::LogStatementCancelled);
        if (FState != TImportState::isCancelled)
            SetState(TImportState::isCancelled);
        return;
    }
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
    SetCause(gate_.FailureCause());
    view_.MessageBox(str::Format(str::GateFailed, gate_.FailureCause()), MsgIcon::Error, MsgButtons::Ok);
}

// --- closing -------------------------------------------------------------------------------

bool TMainFrm::FormCloseQuery(bool confirmed)
{
    if (FState != TImportState::isImporting && FState != TImportState::isDbCheck)
        return true;
    // A run on a worker goes on while the question is open, and pauses at its next check point.
    const bool beside = workerRuns_;
    if (beside)
        attention_ = true;
    const bool yes =
        confirmed || view_.MessageBox(str::CancelQuestion, MsgIcon::Confirmation, MsgButtons::YesNo) == MsgResult::Yes;
    if (!beside) {
        if (yes)
            SetState(TImportState::isCancelled);
    } else if (yes) {
        cancelConfirmed_ = true; // taken by the run at its check point
    } else if (!cancelConfirmed_) {
        attention_ = false;
    }
    return false;
}

void TMainFrm::takeCancel()
{
    if (!cancelConfirmed_.exchange(false))
        return;
    attention_ = false;
    if (FState == TImportState::isImporting || FState == TImportState::isDbCheck)
        SetState(TImportState::isCancelled);
}

bool TMainFrm::StopStatementOfCancelledRun()
{
    if (!cancelConfirmed_ || !workerRuns_)
        return false;
    log_.Write(str::LogStatementCancelled);
    session_.Database().CancelRunningStatement();
    return true;
}

void TMainFrm::FormClose()
{
    if (windowRun_)
        LogEnd(); // the unattended mode writes its end with the exit status
    if (session_.Database().Connected())
        session_.Database().Disconnect();
}

void TMainFrm::LogEnd(std::optional<int> status, std::optional<TImportState> state)
{
    if (endLogged_.exchange(true))
        return;
    std::string line = str::Format(str::LogFinalState, StateName(state.value_or(FState.load())));
    if (status)
        line += str::Format(str::LogExitStatus, std::to_string(*status));
    if (checkOnly_) {
        if (status && (*status == 0 || *status == 1)) {
            log_.Summarise(checkSummary() + "; " + line);
            return;
        }
        log_.Release(); // something went wrong: every line for the hotline
    }
    log_.Write(line);
}

void TMainFrm::CloseRequest()
{
    requestClose(false);
}

void TMainFrm::EndRequest()
{
    requestClose(true);
}

bool TMainFrm::StopForSignal(bool abortConnection)
{
    terminating_ = true;
    if (session_.Database().Connecting()) {
        log_.Write(str::LogSignalWhileConnecting);
        return true;
    }
    if (abortConnection) {
        log_.Write(str::LogConnectionAborted);
        session_.Database().AbortConnection();
    } else {
        session_.Database().CancelRunningStatement();
    }
    return false;
}

void TMainFrm::requestClose(bool confirmed)
{
    if (closed_ || closeAfterRun_)
        return;
    bool mayClose = false;
    Handle([&] { mayClose = FormCloseQuery(confirmed); });
    if (!mayClose && !(confirmed && running_ > 0))
        return;
    if (running_ > 0) {
        // A cancelled run is still unwinding below us: the window goes now, the database is
        // closed when the run has returned.
        closeAfterRun_ = true;
        view_.CloseWindow();
        return;
    }
    Handle([&] { FormClose(); });
    closed_ = true;
    view_.CloseWindow();
}

// --- error routing -------------------------------------------------------------------------

void TMainFrm::ApplicationEventsException(std::exception_ptr error)
{
    log_.Write(str::Format(str::LogError, ErrorText(error)));
    try {
        std::rethrow_exception(error);
    } catch (const EIB_ISCError& e) {
        // The server speaks the connection's character set, Latin-1; the window shows UTF-8.
        auto utf8 = [](const std::vector<std::string>& lines) {
            std::vector<std::string> out;
            for (const auto& line : lines)
                out.push_back(Latin1ToUtf8(line));
            return out;
        };
        auto show = [&] { view_.ShowDbError(e.ERRCODE, utf8(e.ErrorMessage), utf8(e.SQLMessage), utf8(e.SQL)); };
        if (e.ERRCODE == isc::io_error) {
            SetPageEnabled(Page::pgDbConfig, true);
            show();
        } else if (e.ERRCODE == isc::unavailable || e.ERRCODE == isc::login) {
            show();
            view_.RequestTerminate();
            if (FState == TImportState::isImporting)
                SetState(TImportState::isFailed);
        } else {
            show();
        }
    } catch (const EIB_ConnectionError&) {
        SetPageEnabled(Page::pgDbConfig, true);
    } catch (const std::exception& e) {
        view_.MessageBox(e.what(), MsgIcon::Error, MsgButtons::Ok);
    } catch (...) {
        view_.MessageBox(str::UnknownError, MsgIcon::Error, MsgButtons::Ok);
    }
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
    session_.Database().PageSize = 4096;
    session_.Database().CharSet = "ISO8859_1";
    if (FBConnectFrame->Local()) {
        session_.Database().SetTarget(ConnectionTarget::Local(FBConnectFrame->DatabaseFile()));
    } else {
        // Where the page asked for the file (mode 4, no installation, or an installation whose
        // registry could not be read), it is the database: use it.
        const bool fileAsked = FBConnectFrame->Mode() == 4 || FBConnectFrame->Mode() == 0;
        session_.Database().SetTarget(
            ConnectionTarget::Remote(FBConnectFrame->ServerName(), fileAsked ? FBConnectFrame->DatabaseFile() : "rv"));
    }
    try {
        session_.Database().Connect();
    } catch (...) {
        stop = true;
        if (refusedByGuard(std::current_exception()))
            return;
        if (gate_.Failed()) {
            reportGateFailure();
            return;
        }
        log_.Write(str::Format(str::LogNoConnection, ErrorText(std::current_exception())));
        std::string text = str::ConnectFailed;
        try {
            throw;
        } catch (const EConnectFailed& e) {
            text = e.what(); // a reason of the settings: say which
        } catch (...) {
        }
        view_.MessageBox(text, MsgIcon::Error, MsgButtons::Ok);
    }
}

void TMainFrm::pgDbConfigHelpButtonClick()
{
    FBConnectFrame->SetLocal(!FBConnectFrame->Local());
    setHelpCaption();
}

} // namespace rv
