#pragma once
// app/wizard — the wizard controller TMainFrm (state, pages, flow, close and cancel rules, error
// routing, start-up), the run control, the worker, the outcomes and the view bridge; no window
// toolkit. app/cli (the console modes) and app/qt (the window) build on it; nothing below app/
// includes it. The work is done by the subsystems of import/, reconcile/, package/ and install/,
// which TMainFrm owns and delegates to.
#include "app/wizard/Outcome.h"
#include "app/wizard/PageFlow.h"
#include "app/wizard/RunControl.h"
#include "app/wizard/WholeRunLine.h"
#include "app/wizard/WizardLog.h"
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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rv {

class TFBConnectFrame;

// When the run guard is held. The console's runs take it at connect and keep it; --check only
// probes it (taken and let go at once); the window, which may stand open for hours, probes it at
// connect and holds it from Finish to the end of the run.
enum class GuardPolicy {
    TakeAtConnect,
    ProbeOnly,
    TakeAtRun
};

// The controller's subsystems, as the tests, the benchmarks and the screenshots reach them.
struct WizardParts {
    ImportSession& session;
    const VersionGate& gate;
    TFBConnectFrame& frame;
    DataFileLoader& loader;
    StockLinkReconciler& reconciler;
    RunGuard& guard;
};


// The wizard controller: its state, start-up, page flow, close and cancel rules and error routing.
// The work is done by the subsystems it owns, which share one ImportSession and speak to the
// person through the controller as their RunPort: the version gate (after every connect), the
// import run (Finish) with the data file loader and the script step, and the stock-link
// reconciliation. It knows no window toolkit; it talks to a WizardView.
class TMainFrm : private RunPort {
public:
    // `control`: the run control shared with the window and its bridge; the controller has its own
    // where nothing else needs one (the console, the tests).
    TMainFrm(WizardView& view, WizardSettings settings, std::string exeDir, RunControl* control = nullptr);
    ~TMainFrm() override;
    TMainFrm(const TMainFrm&) = delete;
    TMainFrm& operator=(const TMainFrm&) = delete;

    // Thread contract: the window's thread (the console's main thread) calls these, except where a
    // member says otherwise; while a worker runs Finish or a connect, the worker calls what it runs
    // (FormCreate, NextButtonClick on the location page, FinishButtonClick) and the window's thread
    // only CloseRequest, EndRequest, ApplicationEventsIdle and the run control's members.

    // --- start-up and closing ---
    // What start-up came to; NoPackage: the package file is missing, the message was shown and
    // the program ends.
    StartOutcome FormCreate();
    void InitTexts();
    void FormClose();
    // The run log: opened before FormCreate; its end line is written once (closing the window
    // writes it). Any thread.
    WizardLog& Log() { return log_; }
    // How the start and the run came out so far, as a value: the cause, the warnings, what was
    // applied, the backup, the log and the gate's reading. The thread that runs the controller, or
    // the signal watcher's while the client library attaches (the attach cannot return meanwhile,
    // so nothing changes what it reads).
    RunOutcome Outcome() const;

    // --- events of the window; each routes what it raises ---
    void NextButtonClick();
    void BackButtonClick();
    // Runs the update (on the update-info page only) and returns how it ended. The worker.
    RunOutcome FinishButtonClick();
    void HelpButtonClick();
    void CloseRequest(); // Cancel button, Escape, the close box
    // The program is asked to end (a termination signal): a run is cancelled without the question,
    // as a Yes would, and the window closes once the run has stopped at its next progress point.
    void EndRequest();
    void ApplicationEventsIdle();
    void ApplicationEventsException(std::exception_ptr error);
    // --- state and pages ---
    // The thread that runs the controller (the worker while it runs a connect or Finish).
    void SetState(TImportState state) override;
    TImportState State() const override { return FState; } // any thread
    // A warning: logged, kept for the final page and shown. Any thread.
    void Warn(const std::string& text) override;
    // The pages: the active one, which are enabled, the way between them.
    PageFlow& Pages() { return pages_; }
    // The cancel and close handshake with the window, its worker and the signal watcher (whether
    // the controller is closed, a statement to stop after a cancel): any thread.
    RunControl& RunState() { return control_; }

    // When the run guard is held (GuardPolicy). Set before FormCreate.
    void SetGuardPolicy(GuardPolicy policy) { guardPolicy_ = policy; }
    // The console names the database itself; start-up then skips the installation lookup.
    void SetConnectionChoice(std::optional<ConnectionTarget> choice) { connectionChoice_ = std::move(choice); }

    // The subsystems themselves, for the tests, the benchmarks and the screenshots.
    WizardParts Subsystems() { return {session_, gate_, *FBConnectFrame, loader_, reconciler_, guard_}; }

private:
    template <typename F>
    void Handle(F&& f)
    {
        HandleEvent(*this, std::forward<F>(f));
    }
    // `confirmed`: the cancel question counts as answered Yes.
    bool FormCloseQuery(bool confirmed = false);
    // The handlers the program names whose work is a subsystem's or the location page's.
    void ibdbAfterConnect(Connection& connection) { gate_.ibdbAfterConnect(connection); }
    void JvWizardFinishButtonClick() { run_.JvWizardFinishButtonClick(); }
    void pgDbConfigNextButtonClick(bool& stop);
    void pgDbConfigHelpButtonClick();
    void lblMsgCloseClick() {}
    // Why the run failed: logged and kept for the final page.
    void SetCause(const std::string& cause) override;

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
        if (control_.Attention())
            ProcessEvents();
    }
    void Report(const RunEvent& event) override;
    void Log(const std::string& line) override { log_.Write(line); }
    bool Stopped(const std::exception_ptr& error) const override { return stoppedBySignalOrCancel(error); }

    void startupConnection();
    // After every connect, before the version gate: the run guard, then the gate.
    void afterConnect(Connection& connection);
    // A connect that met another run's guard: the connection is closed, the refusal shown and
    // logged. false for any other error.
    bool refusedByGuard(const std::exception_ptr& error);
    // A refusal of the run guard: said, logged as the cause, and the connection closed when asked.
    void refuse(const std::string& text, bool disconnect = true);
    // What a failed connect of start-up comes to: another run's guard, a failed gate (its cause
    // shown), or no connection.
    StartOutcome connectFailure(const std::exception_ptr& error);
    // A connect that failed: its target and error into the log, the error the outcome's cause.
    void logNoConnection(const std::exception_ptr& error);
    // Start-up's connect to `target`; a connect that failed is logged, and raised again when
    // `rethrow` (its message is the routing's to show).
    void connectAtStart(const ConnectionTarget& target, bool rethrow);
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

    WizardView& view_;
    WizardSettings settings_;
    std::string FExeDir; // the package folder, with its separator
    std::optional<ConnectionTarget> connectionChoice_;
    std::atomic<TImportState> FState{TImportState::isNone}; // the close question reads it while a worker runs
    TInstallInfo FInstallInfo;
    std::string FConnectSection;
    WizardLog log_{settings_, FExeDir};
    std::string cause_;
    bool outOfSpace_ = false; // the cause is a full disk
    WholeRunLine wholeRun_; // the line under the bars: which version of how many, the time left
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

    std::unique_ptr<RunControl> ownControl_;
    RunControl& control_;
    PageFlow pages_{view_};
    StartOutcome startOutcome_ = StartOutcome::NoConnection;
};

// Runs an event handler of the controller and routes what it raises, as the application's exception
// event does.
template <typename F>
void HandleEvent(TMainFrm& frm, F&& f)
{
    try {
        f();
    } catch (...) {
        frm.ApplicationEventsException(std::current_exception());
    }
}

} // namespace rv
