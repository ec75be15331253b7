/*
 * Controls the update wizard: it moves through the enabled pages, sets up the database connection
 * and starts the run from the update-info page. The connection comes from a preset choice, from
 * the installation's settings or from the location page, which is enabled when the first two do
 * not lead to a database. SetState ties the progress of a run to the page on show, and
 * ApplicationEventsException turns errors into messages and page changes. FormCreate has to come
 * before the page handlers. Closing during a run is split in two, so that the database stays open
 * until the run has returned.
 */
#include "app/TMainFrm.h"

#include "app/ResourceStrings.h"
#include "db/IBErrors.h"
#include "install/ConnectFrame.h"
#include "install/RegFile.h"
#include "package/FieldList.h"
#include "package/IniProfile.h"
#include "support/Latin1.h"
#include "support/PathMap.h"
#include "support/VersionInfo.h"

namespace rv {

// The switch has no default, so a compiler can warn about a state without a name; the last return
// serves values outside the enum.
const char* StateName(TImportState state)
{
    switch (state) {
    case TImportState::isNone: return "isNone";
    case TImportState::isIntro: return "isIntro";
    case TImportState::isDbCheck: return "isDbCheck";
    case TImportState::isImporting: return "isImporting";
    case TImportState::isFinished: return "isFinished";
    case TImportState::isFailed: return "isFailed";
    case TImportState::isUpToDate: return "isUpToDate";
    case TImportState::isDbOutdated: return "isDbOutdated";
    case TImportState::isCancelled: return "isCancelled";
    case TImportState::isDataTooOld: return "isDataTooOld";
    case TImportState::isGroupFailed: return "isGroupFailed";
    case TImportState::isScriptFailed: return "isScriptFailed";
    }
    return "?";
}

TMainFrm::TMainFrm(WizardView& view, WizardSettings settings, std::string exeDir)
    : view_(view), settings_(std::move(settings))
{
    // Strips trailing separators but keeps at least one character: "/opt/demo//" becomes
    // "/opt/demo", and a lone "/" stays.
    while (exeDir.size() > 1 && (exeDir.back() == '/' || exeDir.back() == '\\'))
        exeDir.pop_back();
    FExeDir = exeDir; // completed with its backslash in FormCreate
    // Set before the first connect, so that connections from the preset choice, the installation
    // and the location page share the same hook.
    ibdb.AfterConnect = [this](Connection& c) { ibdbAfterConnect(c); };
    ibdb.LockTimeout = settings_.LockTimeout;
    IBOTransaction = std::make_unique<Transaction>(ibdb, Transaction::Kind::Data);
    stp = std::make_unique<StoredProc>(ibdb, IBOTransaction.get());
    stpGetImportRecords = std::make_unique<StoredProc>(ibdb);
    stpGetImportRecords->SetStoredProcName("GET_IMPORT_RECORDS");
    stpUpdateImportRecords = std::make_unique<StoredProc>(ibdb);
    stpUpdateImportRecords->SetStoredProcName("UPDATE_IMPORT_LOG");
    FBConnectFrame = std::make_unique<TFBConnectFrame>(view_);
}

// closed_ says that FormClose has already run; otherwise the database is closed here. Exceptions
// are swallowed because one that leaves a destructor ends the program.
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
    const std::pair<const char*, const char*> labels[] = {
        {"lblStepinfo", str::IntroStepinfo},   {"cbBackup", str::IntroBackup},
        {"cbNoUser", str::IntroNoUser},        {"lblCurDataVersion", str::CurDataVersion},
        {"lblUpdateFiles", str::UpdateFiles},  {"lblFileProgress", str::FileProgress},
        {"lblTotalProgress", str::TotalProgress}, {"lblDBCheck", str::DBCheckLabel},
        {"lblProgress", str::DBCheckProgress}, {"lblMsgClose", str::MsgClose},
    };
    for (const auto& [control, text] : labels)
        view_.SetText(control, text);
    for (const char* control : {"lblCurDataVers1", "lblImportVers", "lblImportCaption", "lblImportGroup",
                                "lblImportInfo", "lblDBCheckInfo", "lblMsg", "lblStartTime", "lblEndTime"})
        view_.SetText(control, str::Placeholder);
    view_.SetVisible("lblStartTime", false);
    view_.SetVisible("lblEndTime", false);
    view_.SetButtonCaption(btnBack, str::BtnBack);
    view_.SetButtonCaption(btnNext, str::BtnNext);
    view_.SetButtonCaption(btnFinish, str::BtnFinish);
    view_.SetButtonCaption(btnCancel, str::BtnCancel);
    // The help button serves as the switch between single-user and server on the location page;
    // setHelpCaption keeps its text in step.
    view_.SetButtonCaption(btnHelp, str::BtnSingleUser);
}

// Returns false only when RVIMPORT.INI is missing beside the program, before a connection is
// tried. A failed connection is no reason to give up, since the location page can name another
// database.
bool TMainFrm::FormCreate()
{
    InitTexts();
    FConfig = std::make_unique<TrvConfig>();
    SetState(TImportState::isIntro);
    FVersionList = std::make_unique<std::vector<std::string>>();
    FEntryList = std::make_unique<std::vector<std::string>>();
    FExeDir = AddBackslash(FExeDir);
    view_.ShowPage(Page::pgIntro);
    view_.SetNextEnabled(false);
    if (!FileExists(FExeDir + "RVIMPORT.INI")) {
        view_.MessageBox(str::PackageFileMissing, MsgIcon::Error, MsgButtons::Ok);
        return false;
    }
    Handle([&] { startupConnection(); });
    return true;
}

// Tries the preset choice alone if there is one, otherwise the installation found through the
// registry file. Each way that ends without a connection enables pgDbConfig, so that Next on the
// intro leads there; after a success the page's flag is left as it was.
void TMainFrm::startupConnection()
{
    FConnectSection = "CONNECT";
    ibdb.Username = settings_.UserName;
    ibdb.Password = settings_.Password;
    // Starting values for the location page; they stay in force when no installation is found.
    FBConnectFrame->SetLocal(false);
    FBConnectFrame->SetMode(4);

    if (connectionChoice) {
        FBConnectFrame->SetLocal(connectionChoice->protocol == Protocol::cpLocal);
        ibdb.protocol = connectionChoice->protocol;
        ibdb.Server = connectionChoice->server;
        ibdb.Path = connectionChoice->path;
        try {
            ibdb.Connect();
        } catch (...) {
            SetPageEnabled(Page::pgDbConfig, true);
            throw; // the unattended mode reports why it could not connect
        }
        return;
    }

    try {
        const RegFile registry(settings_.RegistryFile);
        // A false result is no error: nothing is thrown, and the user names the database on the
        // location page.
        if (!GetInstallInfo(FInstallInfo, {registry, settings_.InstallerId, settings_.CommonAppData})) {
            SetPageEnabled(Page::pgDbConfig, true);
            return;
        }
    } catch (...) {
        // The user can still name the database by hand; the error itself is shown by the routing.
        SetPageEnabled(Page::pgDbConfig, true);
        throw;
    }
    FBConnectFrame->SetLocal(FInstallInfo.Local);
    FBConnectFrame->SetMode(FInstallInfo.Mode);
    setHelpCaption();
    // Unlike the failures above, this one is not passed on: the installation's settings did not
    // lead to a database, and the location page opens for the user to enter another.
    try {
        connectFromInstallation();
    } catch (...) {
        SetPageEnabled(Page::pgDbConfig, true);
    }
}

void TMainFrm::connectFromInstallation()
{
    {
        const IniProfile ini(FInstallInfo.SettingsFile);
        // Local mode 5 stores a folder, so DBFolder "C:\Data" gives "C:\Data\rv.fdb"; other local
        // modes store the whole path in PATH. On a server, mode 4 reads PATH and the other modes
        // use the fixed name "rv".
        if (FInstallInfo.Local) {
            ibdb.protocol = Protocol::cpLocal;
            ibdb.Server.clear();
            ibdb.Path = FInstallInfo.Mode == 5 ? AddBackslash(ini.ReadString(FConnectSection, "DBFolder")) + "rv.fdb"
                                               : ini.ReadString(FConnectSection, "PATH");
        } else {
            ibdb.protocol = Protocol::cpTCP_IP;
            ibdb.Server = ini.ReadString(FConnectSection, "Server");
            ibdb.Path = FInstallInfo.Mode == 4 ? ini.ReadString(FConnectSection, "PATH") : "rv";
        }
    }
    ibdb.Connect();
}

// The caption names the mode a click leads to, not the current one: a local frame offers
// client/server.
void TMainFrm::setHelpCaption()
{
    view_.SetButtonCaption(btnHelp, FBConnectFrame->Local() ? str::BtnClientServer : str::BtnSingleUser);
}

// Sets the state and what the window shows for it. isNone and isIntro leave the page alone, the
// working states have pages of their own, and all the end states share pgInfo with different
// texts.
void TMainFrm::SetState(TImportState state)
{
    FState = state;
    view_.SetVisible("lblStartTime", state == TImportState::isFinished);
    view_.SetVisible("lblEndTime", state == TImportState::isFinished);
    // The texts are set before the page shows. SetActivePage ignores a disabled page, so pgInfo
    // has to be enabled for a result to appear.
    auto info = [&](const char* title, const std::string& message) {
        view_.SetPageTitle(Page::pgInfo, title);
        view_.SetText("lblMsg", message);
        SetActivePage(Page::pgInfo);
    };
    const std::string hotline = " " + settings_.Hotline;
    switch (state) {
    case TImportState::isNone:
    case TImportState::isIntro: break;
    case TImportState::isDbCheck:
        view_.SetText("lblDBCheckInfo", str::ReconcilePartNumbers);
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
    // The same button cancels work or closes the window; in the states not listed here, isNone
    // among them, it reads Close.
    const bool working = state == TImportState::isIntro || state == TImportState::isDbCheck
        || state == TImportState::isImporting;
    view_.SetButtonCaption(btnCancel, working ? str::BtnCancel : str::BtnClose);
}

void TMainFrm::SetPageEnabled(Page page, bool enabled)
{
    pageEnabled_[static_cast<int>(page)] = enabled;
}

void TMainFrm::SetActivePage(Page page)
{
    // A disabled page changes neither activePage_ nor the window, so the two stay in step.
    if (!PageEnabled(page))
        return;
    activePage_ = page;
    view_.ShowPage(page);
    // Next is held back on the intro page only, until backup and absence of other users are both
    // confirmed.
    view_.SetNextEnabled(page != Page::pgIntro || (view_.Checked("cbBackup") && view_.Checked("cbNoUser")));
}

// --- page flow -----------------------------------------------------------------------------

void TMainFrm::NextButtonClick()
{
    Handle([&] {
        bool stop = false;
        // Leaving the location page needs a working connection; the handler sets stop when there
        // is none, and the page stays.
        if (activePage_ == Page::pgDbConfig)
            pgDbConfigNextButtonClick(stop);
        if (stop)
            return;
        // Pages follow in enum order and disabled ones are skipped: from page 0 with 1 disabled
        // and 2 enabled, the loop passes 1 and shows 2. With no enabled page left, nothing
        // happens.
        for (int i = static_cast<int>(activePage_) + 1; i < kPageCount; ++i)
            if (pageEnabled_[i]) {
                SetActivePage(static_cast<Page>(i));
                return;
            }
    });
}

void TMainFrm::BackButtonClick()
{
    Handle([&] {
        // The mirror of Next, but without a check on the page being left; on the first enabled
        // page it does nothing.
        for (int i = static_cast<int>(activePage_) - 1; i >= 0; --i)
            if (pageEnabled_[i]) {
                SetActivePage(static_cast<Page>(i));
                return;
            }
    });
}

void TMainFrm::FinishButtonClick()
{
    // The window can deliver events while a run works, so a second click may arrive before the
    // first has returned; running_ keeps it from starting another run.
    if (activePage_ != Page::pgUpdateInfo || running_ > 0)
        return;
    ++running_;
    Handle([&] { JvWizardFinishButtonClick(); });
    --running_;
    // Second half of a close that requestClose put off. FormClose disconnects and frees the
    // configuration and lists, so it has to wait until the run has left the stack.
    if (closeAfterRun_ && !closed_) {
        Handle([&] { FormClose(); });
        closed_ = true;
        view_.CloseWindow();
    }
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
    // SetActivePage sets Next only when a page is shown, so ticks made afterwards are picked up
    // here.
    if (activePage_ == Page::pgIntro && !closed_)
        view_.SetNextEnabled(view_.Checked("cbBackup") && view_.Checked("cbNoUser"));
}

// --- closing -------------------------------------------------------------------------------

bool TMainFrm::FormCloseQuery(bool confirmed)
{
    if (FState == TImportState::isImporting || FState == TImportState::isDbCheck) {
        if (confirmed ||
            view_.MessageBox(str::CancelQuestion, MsgIcon::Confirmation, MsgButtons::YesNo) == MsgResult::Yes)
            SetState(TImportState::isCancelled);
        return false;
    }
    return true;
}

// Must not be called while a run is on the stack, because it takes away the connection and
// FConfig. A second call finds nothing left to release.
void TMainFrm::FormClose()
{
    if (ibdb.Connected())
        ibdb.Disconnect();
    FConfig.reset();
    FVersionList.reset();
    FEntryList.reset();
}

void TMainFrm::CloseRequest()
{
    requestClose(false);
}

// Ends without a question and, unlike CloseRequest, closes the window even when a run is still
// working.
void TMainFrm::EndRequest()
{
    requestClose(true);
}

void TMainFrm::requestClose(bool confirmed)
{
    // Closing is already done or waiting for the run's end; a second request must not start it
    // again.
    if (closed_ || closeAfterRun_)
        return;
    // Stays false if the query fails with an error, so that an error does not close the window by
    // itself.
    bool mayClose = false;
    Handle([&] { mayClose = FormCloseQuery(confirmed); });
    // A user's request during an import stops here, whether the answer was Yes or No. A confirmed
    // end goes on although the query said false, as long as a run is on the stack to finish the
    // closing.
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
    // Rethrown to sort the error by type. The first matching handler wins, so the database errors
    // stand before std::exception.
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
        // An I/O error may mean a wrong path, so the location page opens for another try. An
        // unavailable server or a refused login asks the program to end instead, and a running
        // import is marked as failed; other states keep their page.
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
        // No message is shown for this type; the location page is merely enabled.
        SetPageEnabled(Page::pgDbConfig, true);
    } catch (const std::exception& e) {
        view_.MessageBox(e.what(), MsgIcon::Error, MsgButtons::Ok);
    } catch (...) {
        view_.MessageBox("Unbekannter Fehler", MsgIcon::Error, MsgButtons::Ok);
    }
}

// --- location page -------------------------------------------------------------------------

void TMainFrm::pgDbConfigNextButtonClick(bool& stop)
{
    // Invalid entries leave an existing connection untouched.
    if (!FBConnectFrame->Validate()) {
        stop = true;
        return;
    }
    // The old connection is closed before its parameters change, so that Connect below opens the
    // database named on the page.
    if (ibdb.Connected())
        ibdb.Disconnect();
    ibdb.PageSize = 4096;
    ibdb.CharSet = "ISO8859_1";
    if (FBConnectFrame->Local()) {
        ibdb.Path = FBConnectFrame->DatabaseFile();
        ibdb.Server.clear();
        ibdb.protocol = Protocol::cpLocal;
    } else {
        ibdb.protocol = Protocol::cpTCP_IP;
        ibdb.Server = FBConnectFrame->ServerName();
        // Without an installation the page asked for the file as well: use it.
        ibdb.Path = FInstallInfo.Mode == 4 || FInstallInfo.Mode == 0 ? FBConnectFrame->DatabaseFile() : "rv";
    }
    // Handled here and not by the general routing: whatever the cause, the user gets one fixed
    // message and stays on the page to correct the entries.
    try {
        ibdb.Connect();
    } catch (...) {
        stop = true;
        view_.MessageBox(str::ConnectFailed, MsgIcon::Error, MsgButtons::Ok);
    }
}

void TMainFrm::pgDbConfigHelpButtonClick()
{
    // Only the page switches here; the connection takes over the new mode when Next is pressed.
    FBConnectFrame->SetLocal(!FBConnectFrame->Local());
    setHelpCaption();
}

} // namespace rv
