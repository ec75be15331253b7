#pragma once
#include "app/WizardView.h"
#include "db/CfgFunc.h"
#include "db/Connection.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "install/InstallInfo.h"
#include "install/Settings.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rv {

enum class TImportState : uint8_t {
    isNone = 0,
    isIntro = 1,
    isDbCheck = 2,
    isImporting = 4,
    isFinished = 5,
    isFailed = 6,
    isUpToDate = 7,
    isDbOutdated = 8,
    isCancelled = 9,
    isDataTooOld = 10,
    isGroupFailed = 11,
    isScriptFailed = 12,
};

class TFBConnectFrame;

// A connection given on the command line of the unattended mode, in place of the installation.
struct ConnectionChoice {
    Protocol protocol = Protocol::cpLocal;
    std::string server;
    std::string path;
};

// The wizard: its state, start-up, page flow, close and cancel rules, error routing, and the
// fields that the package readers, the import run, the loader and the reconciliation share.
// It knows no window toolkit; it talks to a WizardView.
class TMainFrm {
public:
    TMainFrm(WizardView& view, WizardSettings settings, std::string exeDir);
    ~TMainFrm();
    TMainFrm(const TMainFrm&) = delete;
    TMainFrm& operator=(const TMainFrm&) = delete;

    // --- start-up and closing ---
    // false: the package file is missing; the message was shown and the program ends (exit code 0).
    bool FormCreate();
    void InitTexts();
    // `confirmed`: the cancel question counts as answered Yes.
    bool FormCloseQuery(bool confirmed = false);
    void FormClose();

    // --- events of the window; each routes what it raises ---
    void NextButtonClick();
    void BackButtonClick();
    void FinishButtonClick();
    void HelpButtonClick();
    void CloseRequest(); // Cancel button, Escape, the close box
    // The program is asked to end (a termination signal): a run is cancelled without the question,
    // as a Yes would, and the window closes once the run has stopped at its next progress point.
    void EndRequest();
    void ApplicationEventsIdle();
    void ApplicationEventsException(std::exception_ptr error);
    void lblMsgCloseClick() {}
    void btnServerClick();
    void btnFolderClick();

    // --- state and pages ---
    void SetState(TImportState state);
    TImportState State() const { return FState; }
    Page ActivePage() const { return activePage_; }
    bool PageEnabled(Page page) const { return pageEnabled_[static_cast<int>(page)]; }
    void SetPageEnabled(Page page, bool enabled);
    // Makes the page active; ignored for a disabled page.
    void SetActivePage(Page page);
    bool Closed() const { return closed_; }
    bool Running() const { return running_ > 0; }

    // --- handlers of the location page (location and connection) ---
    void pgDbConfigNextButtonClick(bool& stop);
    void pgDbConfigHelpButtonClick();

    // --- version gate and package readers ---
    void ibdbAfterConnect(Connection& connection);
    std::string ReadPackageValue(const std::string& section, const std::string& key);
    void BuildVersionList();
    bool LoadGroupList(std::vector<std::string>& list);
    int32_t SumGroupRecords(const std::vector<std::string>& list);
    bool LoadFileList(std::vector<std::string>& list, const std::string& section);
    void LoadFieldList(const std::string& section);

    // --- import run, loader, script step, reconciliation ---
    void JvWizardFinishButtonClick();
    void LoadDataFile(const std::string& path);
    int32_t GetImportRecords(int32_t version, int32_t fileId);
    void UpdateImportRecords(int32_t version, int32_t fileId, int32_t records);
    void ExecProcedure(const std::string& name);
    void ExecScript(const std::string& path);
    void ReconcileStockLinks();

    // Runs an event handler and routes what it raises, as the application's exception event does.
    template <typename F>
    void Handle(F&& f)
    {
        try {
            f();
        } catch (...) {
            ApplicationEventsException(std::current_exception());
        }
    }

    // The unattended mode names the database itself; start-up then skips the installation lookup.
    std::optional<ConnectionChoice> connectionChoice;
    // When the loader sends many lines per round trip: over TCP/IP (measured: several times faster
    // there), never, or always (the embedded engine gains nothing from it; for measuring).
    enum class LineBatching { OverNetwork, Never, Always };
    LineBatching Batching = LineBatching::OverNetwork;
    WizardView& view() { return view_; }
    const WizardSettings& settings() const { return settings_; }
    TFBConnectFrame& frame() { return *FBConnectFrame; }

    // --- fields (the program's own names) ---
    TImportState FState = TImportState::isNone;
    std::unique_ptr<TrvConfig> FConfig;
    TInstallInfo FInstallInfo;
    std::string FExeDir;
    std::string FConnectSection;
    std::unique_ptr<std::vector<std::string>> FVersionList;
    std::unique_ptr<std::vector<std::string>> FEntryList;
    int32_t FCurDataVersion = 0;
    std::chrono::system_clock::time_point FStartTime, FEndTime;
    std::string FEdition;
    std::string FDescFile;
    int32_t FFileId = 0;
    std::string FDataFile;
    int32_t FRecNo = 0;
    int32_t FRecDone = 0;
    int32_t FLineCount = 0;
    int32_t FRecTotal = 0;
    std::string FLastMasterCode;
    int32_t FLastNewPartNo = 0;

    // --- components ---
    Connection ibdb;
    std::unique_ptr<Transaction> IBOTransaction;
    std::unique_ptr<StoredProc> stp;
    std::unique_ptr<StoredProc> stpGetImportRecords;
    std::unique_ptr<StoredProc> stpUpdateImportRecords;
    std::unique_ptr<TFBConnectFrame> FBConnectFrame;

private:
    void startupConnection();
    void connectFromInstallation();
    void setHelpCaption();
    void requestClose(bool confirmed);

    WizardView& view_;
    WizardSettings settings_;
    Page activePage_ = Page::pgIntro;
    bool pageEnabled_[kPageCount] = {true, false, true, true, true, true};
    bool closed_ = false;
    int running_ = 0;           // depth of the Finish handler
    bool closeAfterRun_ = false; // the window was closed while a cancelled run unwinds
};

const char* StateName(TImportState state);

} // namespace rv
