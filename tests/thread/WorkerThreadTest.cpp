// The run on a worker thread beside a window's thread, with no window toolkit: the test's own thread
// plays the window (it runs what the bridge hands over), a recording view is the window. Built
// with ThreadSanitizer by scripts/test-threads.sh.
#include "RecordingView.h"
#include "TestDatabase.h"
#include "WizardHarness.h"
#include "app/cli/ConsoleRun.h"
#include "app/wizard/TMainFrm.h"
#include "app/wizard/TerminationSignals.h"
#include "app/wizard/ViewBridge.h"
#include "app/wizard/Worker.h"
#include "support/ResourceStrings.h"
#include "db/FbApi.h"

#include <firebird/Interface.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace rv {
namespace {

using namespace test;

// ThreadSanitizer looks away from what the engine does inside itself (its suppressions name it for
// called_from_lib) and stops the process when such a library is unloaded; the client unloads its
// engine plugin at its end, so the engine stays loaded for the life of this process.
class KeepTheEngineLoaded : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* plugins = fb::master()->getConfigManager()->getDirectory(Firebird::IConfigManager::DIR_PLUGINS);
        if (plugins)
            ::dlopen((std::string(plugins) + "/libEngine12.so").c_str(), RTLD_NOW | RTLD_NODELETE);
    }
};
[[maybe_unused]] ::testing::Environment* const keepTheEngineLoaded
    = ::testing::AddGlobalTestEnvironment(new KeepTheEngineLoaded);

// The window's thread: the thread that made it, running what is handed to it when it pumps.
class WindowThread : public UiThread {
public:
    void Post(std::function<void()> task) override
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    bool IsCurrent() const override { return std::this_thread::get_id() == owner_; }
    // Runs what was handed over until `done` holds (a minute at most).
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::deque<std::function<void()>> now;
            {
                const std::lock_guard lock(mutex_);
                now.swap(tasks_);
            }
            for (auto& task : now)
                task();
            if (now.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

private:
    std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

// A recording view whose questions may do something while they are open, and which counts how
// many are open at once.
class AskingView : public RecordingView {
public:
    std::function<MsgResult(const std::string&)> whileOpen;
    int open = 0, mostOpen = 0;
    MsgResult MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) override
    {
        mostOpen = std::max(mostOpen, ++open);
        MsgResult answer = RecordingView::MessageBox(text, icon, buttons);
        if (whileOpen)
            answer = whileOpen(text);
        --open;
        return answer;
    }
};

// The wizard with the window on this thread and Finish on a worker.
struct ThreadedWizard {
    AskingView view;
    WindowThread ui;
    RunControl control;
    ViewBridge bridge{view, ui, control};
    std::unique_ptr<TMainFrm> frm;
    Worker worker{control, ui};
    std::atomic<bool> ended{false};

    ThreadedWizard(const TestPackage& package, const TestDatabase& db)
    {
        WizardSettings settings;
        settings.RegistryFile = package.path("no-registry.reg");
        frm = std::make_unique<TMainFrm>(bridge, settings, package.folder(), &control);
        Connection probe;
        db.configure(probe);
        frm->SetConnectionChoice(probe.Target());
    }
    ~ThreadedWizard()
    {
        bridge.Shutdown();
        worker.Join();
    }
    bool openUpdateInfo()
    {
        if (frm->FormCreate() != StartOutcome::Connected)
            return false;
        view.checked["cbBackup"] = view.checked["cbNoUser"] = true;
        frm->NextButtonClick();
        return frm->Pages().ActivePage() == Page::pgUpdateInfo;
    }
    void startRun()
    {
        worker.Start(
            RunControl::Work::Run, [this] { frm->FinishButtonClick(); }, [this](bool) { ended = true; });
    }
    void waitForEnd()
    {
        ASSERT_TRUE(ui.PumpUntil([&] { return ended.load(); }));
    }
    int lastProgress(const char* bar)
    {
        const auto& values = view.progress[bar];
        return values.empty() ? 0 : values.back();
    }
};

struct Fixture {
    std::unique_ptr<TestPackage> package;
    TestDatabase db;
    explicit Fixture(std::unique_ptr<TestPackage> p) : package(std::move(p))
    {
        db.setConfig(10102, "80");
        db.setConfig(10001, "P");
    }
};

// The cancel question while a large file loads: No lets the run go on, Yes stops it at its next
// line, which commits what was done with the import log five lines back.
TEST(WorkerThread, TheCancelQuestionWhileAFileLoads)
{
    Fixture f(TestPackage::Manufacturers(200000));
    ThreadedWizard w(*f.package, f.db);
    ASSERT_TRUE(w.openUpdateInfo());
    w.startRun();
    ASSERT_TRUE(w.ui.PumpUntil([&] { return w.lastProgress("SingleStep") >= 9; }));

    bool pausedWhileAsked = false;
    w.view.whileOpen = [&](const std::string&) {
        // The run pauses at its next line while the question is open.
        pausedWhileAsked = w.ui.PumpUntil([&] { return w.bridge.WorkerWaiting(); });
        return MsgResult::No;
    };
    w.frm->CloseRequest();
    EXPECT_TRUE(pausedWhileAsked);
    EXPECT_EQ(w.frm->State(), TImportState::isImporting);
    const int before = w.lastProgress("SingleStep");
    ASSERT_TRUE(w.ui.PumpUntil([&] { return w.lastProgress("SingleStep") > before; })); // it went on

    w.view.whileOpen = [](const std::string&) { return MsgResult::Yes; };
    w.frm->CloseRequest();
    w.waitForEnd();
    EXPECT_EQ(w.frm->State(), TImportState::isCancelled);
    EXPECT_EQ(w.view.boxes.size(), 2u);
    EXPECT_EQ(w.view.mostOpen, 1);
    const int64_t done = f.db.scalar("select count(*) from hersteller");
    EXPECT_GT(done, 0);
    EXPECT_LT(done, 200000);
    EXPECT_EQ(f.db.scalar("select records_write from import_log where file_id >= 0"), done - 4);
    w.frm->FormClose();
}

// A statement of update.sql that runs for seconds: Yes while it runs stops it through the engine.
TEST(WorkerThread, ACancelStopsALongStatementInTheEngine)
{
    auto package = TestPackage::Example();
    package->write("DV83/update.sql",
                   "SET TERM ^ ;\n"
                   "EXECUTE BLOCK AS DECLARE SLOW_LOOP TIMESTAMP; BEGIN SLOW_LOOP = CAST('NOW' AS TIMESTAMP); "
                   "WHILE (CAST('NOW' AS TIMESTAMP) < SLOW_LOOP + 20.0 / 86400) DO BEGIN END END^\n"
                   "SET TERM ; ^\n");
    Fixture f(std::move(package));
    ThreadedWizard w(*f.package, f.db);
    ASSERT_TRUE(w.openUpdateInfo());
    w.startRun();
    auto statementRuns = [&] {
        return f.db.scalar("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                           "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING 'SLOW_LOOP'")
            > 0;
    };
    ASSERT_TRUE(w.ui.PumpUntil(statementRuns));
    w.view.whileOpen = [](const std::string&) { return MsgResult::Yes; };
    w.frm->CloseRequest();
    // The window's moment of grace: the run is inside the engine and has not taken the cancel.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(w.frm->RunState().StopStatementOfCancelledRun());
    w.waitForEnd();
    EXPECT_EQ(w.frm->State(), TImportState::isCancelled);
    EXPECT_EQ(f.db.scalar("select cast(cfg_value as integer) from sys_config where cfg_id = 10102"), 82);
    w.frm->FormClose();
}

// The worker's question and the window's at once: the worker's waits until the window's is
// answered, and a Yes answers it as Cancel without asking; a box never opens over another.
TEST(WorkerThread, TwoQuestionsAtOnceNeverStack)
{
    AskingView window;
    WindowThread ui;
    RunControl control;
    ViewBridge bridge(window, ui, control);
    // A run is at work; its cancel is confirmed by the window's Yes.
    std::optional<SessionLoan> loan = control.Lend(RunControl::Work::Run);
    ASSERT_TRUE(loan);

    // The window's question is open when the worker asks its own.
    std::atomic<bool> go{false};
    MsgResult workerAnswer = MsgResult::Ok;
    std::thread worker([&] {
        while (!go)
            std::this_thread::yield();
        workerAnswer = bridge.MessageBox("Feld kaputt", MsgIcon::Error, MsgButtons::OkCancel);
    });
    window.whileOpen = [&](const std::string&) {
        go = true;
        EXPECT_TRUE(ui.PumpUntil([&] { return bridge.WorkerWaiting(); }));
        EXPECT_EQ(control.AskCancel(), RunControl::Ask::Ask); // the answer Yes
        control.CancelQuestionAnswered(true);
        return MsgResult::Yes;
    };
    EXPECT_EQ(bridge.MessageBox("Abbrechen?", MsgIcon::Confirmation, MsgButtons::YesNo), MsgResult::Yes);
    worker.join();
    EXPECT_EQ(workerAnswer, MsgResult::Cancel);
    ASSERT_EQ(window.boxes.size(), 1u); // the worker's question was never asked
    EXPECT_EQ(window.boxes[0].text, "Abbrechen?");

    // The other order: the worker's question is on its way, and the window's request is not asked.
    loan.reset();
    loan = control.Lend(RunControl::Work::Run);
    window.whileOpen = nullptr;
    window.answers = {MsgResult::Cancel};
    std::atomic<bool> answered{false};
    std::thread second([&] {
        workerAnswer = bridge.MessageBox("Feld kaputt", MsgIcon::Error, MsgButtons::OkCancel);
        answered = true;
    });
    ASSERT_TRUE(ui.PumpUntil([&] { return bridge.QuestionOpen(); }));
    EXPECT_EQ(bridge.MessageBox("Abbrechen?", MsgIcon::Confirmation, MsgButtons::YesNo), MsgResult::No);
    ASSERT_TRUE(ui.PumpUntil([&] { return answered.load(); }));
    second.join();
    EXPECT_EQ(workerAnswer, MsgResult::Cancel);
    ASSERT_EQ(window.boxes.size(), 2u);
    EXPECT_EQ(window.boxes[1].text, "Feld kaputt");
    EXPECT_EQ(window.mostOpen, 1);
}

// Escape (or the close box, or a termination signal) at once after Finish, while the worker has
// not begun the run: the run is at work from the click on, so the window asks (or a signal cancels
// without asking), the cancel is taken in order before the run's first step, and the window's
// thread never closes the database under the worker.
TEST(WorkerThread, AnEndRightAfterFinishIsAskedAndTakenInOrder)
{
    struct Case {
        const char* name;
        bool endRequest; // a termination signal instead of Escape
        MsgResult answer;
        TImportState end;
        int64_t rows;
    } cases[] = {
        {"Escape, Yes", false, MsgResult::Yes, TImportState::isCancelled, 0},
        {"Escape, No", false, MsgResult::No, TImportState::isFinished, 3000},
        {"a signal", true, MsgResult::No, TImportState::isCancelled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(TestPackage::Manufacturers(3000));
        ThreadedWizard w(*f.package, f.db);
        ASSERT_TRUE(w.openUpdateInfo());
        std::atomic<bool> held{false}, release{false};
        w.control.OnPoint = [&](const char* point) {
            if (std::string(point) != "run-begins")
                return;
            held = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        w.startRun();
        ASSERT_TRUE(w.ui.PumpUntil([&] { return held.load(); }));
        w.view.answers = {c.answer};
        if (c.endRequest)
            w.frm->EndRequest();
        else
            w.frm->CloseRequest();
        EXPECT_TRUE(w.frm->Subsystems().session.Database().Connected()); // still the worker's
        EXPECT_EQ(w.view.boxes.size(), c.endRequest ? 0u : 1u);
        if (!c.endRequest && !w.view.boxes.empty())
            EXPECT_EQ(w.view.boxes[0].text, str::CancelQuestion);
        release = true;
        w.waitForEnd();
        EXPECT_EQ(w.frm->State(), c.end);
        EXPECT_EQ(f.db.scalar("select count(*) from hersteller"), c.rows);
        EXPECT_EQ(w.frm->RunState().Closed(), c.endRequest); // a signal's end closes once the run is over
        if (!w.frm->RunState().Closed())
            w.frm->FormClose();
    }
}

// A termination signal while the console's start works in the version gate: the signal watcher
// stops only what the engine runs and marks the stop; the main thread ends the run as cancelled
// with exit 9 and the final text. Nothing else touches the controller or the console view.
TEST(WorkerThread, ASignalDuringTheGateEndsTheConsoleRunAsCancelled)
{
    TerminationSignals signals;
    Fixture f(TestPackage::Manufacturers(100));
    UnattendedOptions options;
    options.confirmBackup = options.confirmNoUsers = true;
    options.logFile = f.package->path("run.log");
    const FilePtr out(std::tmpfile()), err(std::tmpfile());
    ConsoleRun run(options, ConsolePrepared{}, f.package->folder(), out.get(), err.get(), signals, RunKind::Unattended);
    Connection probe;
    f.db.configure(probe);
    run.Frm().SetConnectionChoice(probe.Target());
    run.Frm().RunState().OnPoint = [&](const char* point) {
        if (std::string(point) != "gate")
            return;
        ASSERT_TRUE(signals.Raise());
        // Past the watcher's grace: it stops the statement while the gate still works.
        std::this_thread::sleep_for(TerminationSignals::kGrace + std::chrono::milliseconds(700));
    };
    const std::optional<int> started = run.Start();
    const int status = run.End(started ? *started : run.Update());
    run.Close(status);
    EXPECT_EQ(status, kExitCancelled);
    EXPECT_EQ(run.Frm().State(), TImportState::isCancelled);
    EXPECT_EQ(f.db.scalar("select count(*) from hersteller"), 0);
    std::rewind(out.get());
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), out.get()));
    EXPECT_NE(text.find(str::TitleCancelled), std::string::npos) << text;
}

} // namespace
} // namespace rv
