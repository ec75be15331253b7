#pragma once
// app/ — the top layer: the wizard controller TMainFrm (state, pages, flow, close and cancel rules,
// error routing, start-up), the unattended mode, the console view (app/console) and the Qt window
// (app/qt). Nothing below includes app/; the work is done by the subsystems of import/, reconcile/,
// package/ and install/, which TMainFrm owns and delegates to.
#include "app/wizard/Outcome.h"
#include "db/ImportSession.h"
#include "db/RunGuard.h"
#include "import/DataFileLoader.h"
#include "import/ImportRun.h"
#include "import/ScriptStep.h"
#include "install/InstallInfo.h"
#include "install/Settings.h"
#include "package/VersionGate.h"
#include "reconcile/StockLinkReconciler.h"
#include "support/ImportState.h"
#include "support/RunLog.h"
#include "support/WizardView.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rv {

class TFBConnectFrame;


// The wizard controller: its state, start-up, page flow, close and cancel rules and error routing.
// The work is done by the subsystems it owns, which share one ImportSession and speak to the
// person through the controller as their RunPort: the version gate (after every connect), the
// import run (Finish) with the data file loader and the script step, and the stock-link
// reconciliation. It knows no window toolkit; it talks to a WizardView.
class TMainFrm : private RunPort {
public:
    TMainFrm(WizardView& view, WizardSettings settings, std::string exeDir);
    ~TMainFrm() override;
    TMainFrm(const TMainFrm&) = delete;
    TMainFrm& operator=(const TMainFrm&) = delete;

    // --- start-up and closing ---
    // Opens the run log: the given file, else the settings' [Log] File, else the default place.
    // Returns a warning for the person when the log goes to the standard error output.
    // `mode` names the kind of run in the log's first line (Fenster, unbeaufsichtigt, Prüfung).
    std::string OpenLog(const std::string& file, std::FILE* fallback, const char* mode);
    const std::string& LogFile() const { return log_.File(); }
    // Why the last run or connect failed, as the final page shows it; empty when nothing failed.
    const std::string& Cause() const { return cause_; }
    // The warnings of this start, as the final page repeats them.
    const std::vector<std::string>& Warnings() const { return warnings_; }
    // What start-up came to; NoPackage: the package file is missing, the message was shown and
    // the program ends.
    StartOutcome FormCreate();
    void InitTexts();
    // `confirmed`: the cancel question counts as answered Yes.
    bool FormCloseQuery(bool confirmed = false);
    void FormClose();
    // The run log's one end line: the final state (or the given one), and the exit status where
    // there is one. Written once; closing the window writes it. Safe from the signal watcher.
    void LogEnd(std::optional<int> status = std::nullopt, std::optional<TImportState> state = std::nullopt);

    // --- events of the window; each routes what it raises ---
    void NextButtonClick();
    void BackButtonClick();
    // Runs the update (on the update-info page only) and returns how it ended.
    RunOutcome FinishButtonClick();
    void HelpButtonClick();
    void CloseRequest(); // Cancel button, Escape, the close box
    // The program is asked to end (a termination signal): a run is cancelled without the question,
    // as a Yes would, and the window closes once the run has stopped at its next progress point.
    void EndRequest();
    // A termination signal the run did not take in time, called on the signal watcher's thread:
    // stops the running statement, or aborts the connection when the link does not carry even
    // that (abortConnection). A lost connection after it ends the run as cancelled. true: the
    // program is still connecting, nothing has changed, and the caller ends it without waiting
    // for the client library (the log has the reason; the caller writes the end).
    bool StopForSignal(bool abortConnection);
    void ApplicationEventsIdle();
    void ApplicationEventsException(std::exception_ptr error);
    void lblMsgCloseClick() {}
    void btnServerClick();
    void btnFolderClick();

    // --- state and pages ---
    void SetState(TImportState state) override;
    TImportState State() const override { return FState; }
    Page ActivePage() const { return activePage_; }
    bool PageEnabled(Page page) const { return pageEnabled_[static_cast<int>(page)]; }
    void SetPageEnabled(Page page, bool enabled);
    // Makes the page active; ignored for a disabled page.
    void SetActivePage(Page page);
    bool Closed() const { return closed_; }
    bool Running() const { return running_ > 0; }

    // --- the run on a worker thread beside the window's event loop ---
    // The window runs Finish on a worker from now until WorkerEnded: a cancel confirmed on the
    // window's thread is then taken by the run at its next check point (the next line, block or
    // statement) instead of changing the state under it.
    void WorkerStarted() { workerRuns_ = true; }
    void WorkerEnded() { workerRuns_ = false; }
    bool WorkerRuns() const { return workerRuns_; }
    // The cancel of the run was confirmed (and its questions count as Cancel).
    bool CancelConfirmed() const { return cancelConfirmed_ || FState == TImportState::isCancelled; }
    // Called a moment after a confirmed cancel: when the run has not taken it at a check point, it
    // is inside the engine (a long statement, a procedure), and the statement is stopped there. A
    // stopped statement never counts as done. true when it stopped one.
    bool StopStatementOfCancelledRun();

    // --- handlers of the location page (location and connection) ---
    void pgDbConfigNextButtonClick(bool& stop);
    void pgDbConfigHelpButtonClick();

    // --- the handlers whose work belongs to a subsystem ---
    void ibdbAfterConnect(Connection& connection) { gate_.ibdbAfterConnect(connection); }
    void JvWizardFinishButtonClick() { run_.JvWizardFinishButtonClick(); }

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

    // When the run guard is held. The console's runs take it at connect and keep it; --check only
    // probes it (taken and let go at once); the window, which may stand open for hours, probes it at
    // connect and holds it from Finish to the end of the run. Set before FormCreate.
    enum class GuardPolicy { TakeAtConnect, ProbeOnly, TakeAtRun };
    void SetGuardPolicy(GuardPolicy policy) { guardPolicy_ = policy; }
    // The last connect found another run at work on the database (its run guard): the connection
    // was closed again, nothing was changed; the text names the holder. Empty otherwise.
    const std::string& GuardRefusal() const { return guardRefusal_; }

    // The unattended mode names the database itself; start-up then skips the installation lookup.
    void SetConnectionChoice(std::optional<ConnectionTarget> choice) { connectionChoice_ = std::move(choice); }
    bool HasConnectionChoice() const { return connectionChoice_.has_value(); }
    // The database the installation on this computer names (the registry and its settings file);
    // nullopt without an installation. Connects to nothing.
    std::optional<ConnectionTarget> InstalledDatabase();
    // A line of the mode's own in the run log.
    void LogLine(const std::string& line) { log_.Write(line); }
    // A warning: logged, kept for the final page and shown.
    void Warn(const std::string& text) override;
    // Why the run failed: logged and kept for the final page.
    void SetCause(const std::string& cause) override;

    WizardView& view() { return view_; }
    const WizardSettings& settings() const { return settings_; }
    TFBConnectFrame& frame() { return *FBConnectFrame; }
    ImportSession& Session() { return session_; }
    Connection& Database() { return session_.Database(); }
    const VersionGate& Gate() const { return gate_; }
    DataFileLoader& Loader() { return loader_; }
    ImportRun& Run() { return run_; }
    BackupStep& Backup() { return backup_; }
    StockLinkReconciler& Reconciler() { return reconciler_; }
    RunGuard& Guard() { return guard_; }

private:
    // RunPort: what the subsystems may do with the window.
    void ShowText(Control label, const std::string& text) override { view_.SetText(label, text); }
    void ShowProgress(Control bar, int percent) override { view_.SetProgress(bar, percent); }
    void ClearList(Control list) override { view_.ClearList(list); }
    void AddListLine(Control list, const std::string& line) override { view_.AddListLine(list, line); }
    MsgResult Ask(const std::string& text, MsgIcon icon, MsgButtons buttons) override
    {
        const MsgResult answer = view_.MessageBox(text, icon, buttons);
        takeCancel(); // a cancel confirmed while the question waited
        return answer;
    }
    void ProcessEvents() override
    {
        view_.ProcessMessages();
        takeCancel();
    }
    void Checkpoint() override
    {
        if (attention_.load(std::memory_order_relaxed))
            ProcessEvents();
    }
    void Log(const std::string& line) override { log_.Write(line); }
    bool Stopped(const std::exception_ptr& error) const override { return stoppedBySignalOrCancel(error); }

    void startupConnection();
    // After every connect, before the version gate: the run guard, then the gate.
    void afterConnect(Connection& connection);
    // A connect that met another run's guard: the connection is closed, the refusal shown and
    // logged. false for any other error.
    bool refusedByGuard(const std::exception_ptr& error);
    // What a failed connect of start-up comes to: another run's guard, a failed gate (its cause
    // shown), or no connection.
    StartOutcome connectFailure(const std::exception_ptr& error);
    // A client/server link: its encryption and login method into the log, a warning when either
    // leaves the data or the password open on the network.
    void checkWire(Connection& connection);
    void connectFromInstallation();
    ConnectionTarget installationTarget() const;
    void setHelpCaption();
    // The worker's side of a confirmed cancel: the run ends as cancelled from here.
    void takeCancel();
    void requestClose(bool confirmed);
    // The run left by an error: it fails with the error as its cause, or ends as cancelled when
    // the error is a statement cancelled through the engine.
    void runInterrupted(const std::exception_ptr& error);
    // Finish in the window: takes the guard and reads the versions again under it. false: another
    // run holds the database (or this login may not take the guard) and the person was told, or the
    // versions changed so that nothing is left to run; nothing was changed.
    bool takeGuardForRun();
    // The statement was stopped through the engine, or the link aborted after a termination signal.
    bool stoppedBySignalOrCancel(const std::exception_ptr& error) const;
    // The connection stands but the version gate failed: its cause is shown and logged.
    void reportGateFailure();
    void logStart(const char* mode);
    // A check's one line: who ran it, the data version, the edition and what is pending.
    std::string checkSummary() const;
    std::string finalMessage(TImportState state, const std::string& message) const;

    WizardView& view_;
    WizardSettings settings_;
    std::string FExeDir; // the package folder, with its separator
    std::optional<ConnectionTarget> connectionChoice_;
    std::atomic<TImportState> FState{TImportState::isNone}; // the close question reads it while a worker runs
    TInstallInfo FInstallInfo;
    std::string FConnectSection;
    RunLog log_;
    std::string cause_;
    std::vector<std::string> warnings_; // of this start, repeated on the final page
    std::string guardRefusal_;
    GuardPolicy guardPolicy_ = GuardPolicy::TakeAtConnect;

    ImportSession session_;
    RunGuard guard_{session_.Database()};
    VersionGate gate_;
    DataFileLoader loader_;
    ScriptStep script_;
    BackupStep backup_;
    StockLinkReconciler reconciler_;
    ImportRun run_;
    std::unique_ptr<TFBConnectFrame> FBConnectFrame;

    std::atomic<Page> activePage_{Page::pgIntro};
    bool pageEnabled_[kPageCount] = {true, false, true, true, true, true};
    std::atomic<bool> closed_{false};
    std::atomic<int> running_{0}; // depth of the Finish handler
    std::atomic<bool> terminating_{false}; // a termination signal stopped a statement or the link
    std::atomic<bool> closeAfterRun_{false}; // the window was closed while a cancelled run unwinds
    std::atomic<bool> workerRuns_{false};
    std::atomic<bool> attention_{false};       // the window asks or has cancelled: the run looks at its next line
    std::atomic<bool> cancelConfirmed_{false}; // confirmed on the window's thread, not yet taken by the run
    StartOutcome startOutcome_ = StartOutcome::NoConnection;
    std::atomic<bool> endLogged_{false};
    bool checkOnly_ = false; // --check: its lines are kept back, one line for a check that went well
    bool windowRun_ = false; // the window: its end line is written when it closes
    std::string startLine_;  // the log's first line of this start
};

} // namespace rv
