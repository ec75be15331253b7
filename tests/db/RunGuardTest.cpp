// One update at a time on a database: a second run, a window and a --check meet the first run's
// guard and change nothing; a killed run leaves no guard behind; the guard never stands in the way
// of the update's own work.
#include "ProgramRunner.h"
#include "UnattendedSetup.h"
#include "db/Query.h"
#include "db/RunGuard.h"
#include "support/ResourceStrings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <csignal>
#include <regex>
#include <thread>

namespace rv {
namespace {

using namespace test;

constexpr int kLines = 3000;
constexpr int kGateLine = 100; // the line whose call waits while the test holds the gate row

// A package whose one file counts every call of its procedure: CALLS gets one row per call, so a
// file applied twice shows. At line kGateLine the procedure changes the row of GATE, which the test
// may hold: the run then waits there, in the middle of its file.
std::unique_ptr<TestPackage> countingPackage(const std::string& script = {})
{
    auto p = std::make_unique<TestPackage>();
    p->write("RVIMPORT.INI", "[COMMON]\nDBVERS=27\nDATAVERS=80\n[VERSIONS]\nCOUNT=1\n1=90;Neunzig;V90\\;V90.INI\n");
    const std::string group = "1=Aufrufe;G;" + std::to_string(kLines) + "\n";
    p->write("V90/V90.INI",
             "[L]\nCOUNT=1\n" + group + "[P]\nCOUNT=1\n" + group
                 + "[G]\nCOUNT=1\n1=10;Aufrufe;CALLS.TXT;INS_CALL;F\n[F]\nCOUNT=1\n1=ID;1;6;2\n");
    std::string lines;
    for (int i = 1; i <= kLines; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%6d\n", i);
        lines += line;
    }
    p->write("V90/CALLS.TXT", lines);
    if (!script.empty())
        p->write("V90/update.sql", script);
    return p;
}

void addCountingProcedure(const TestDatabase& db)
{
    db.exec("create table calls (id integer)");
    db.exec("create table gate (n integer)");
    db.exec("insert into gate values (0)");
    db.exec("create procedure ins_call (id integer) as begin "
            "if (id = "
            + std::to_string(kGateLine)
            + ") then update gate set n = n + 1; "
              "insert into calls values (:id); end");
    for (const char* grant : {"grant all on calls to public", "grant all on gate to public",
                              "grant execute on procedure ins_call to public"})
        db.exec(grant);
}

// The holder of the database's guard as a probe from another connection sees it; waits up to 30 s.
std::optional<RunHolder> awaitHolder(const TestDatabase& db)
{
    auto connection = db.open();
    RunGuard probe(*connection);
    for (int i = 0; i < 300; ++i) {
        if (auto holder = probe.Probe())
            return holder;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

// A thread that is joined on every way out of the test, a failed assertion included.
struct Joined {
    std::thread thread;
    std::function<void()> beforeJoin; // lets the thread's work end
    ~Joined()
    {
        if (!thread.joinable())
            return;
        if (beforeJoin)
            beforeJoin();
        thread.join();
    }
};

struct GuardSetup {
    std::unique_ptr<TestPackage> package = countingPackage();
    Unattended u{std::move(package), true};
    std::unique_ptr<Connection> other;
    std::unique_ptr<Transaction> gate;
    GuardSetup() { addCountingProcedure(u.db); }
    ~GuardSetup()
    {
        if (gate)
            gate->Rollback(); // lets a run that still waits go on
    }
    // Holds the gate row: a run stops at line kGateLine until release().
    void hold()
    {
        other = u.db.open();
        gate = std::make_unique<Transaction>(*other, Transaction::Kind::Data);
        ExecSQL(*other, *gate, "update gate set n = n + 100");
    }
    void release() { gate->Rollback(); }
    // An unattended run that waits at line kGateLine until release(); joined on every way out.
    ProgramResult first;
    Joined running;
    void startHeldRun()
    {
        hold();
        running.beforeJoin = [this] { release(); };
        running.thread = std::thread([this] { first = u.run(); });
    }
    void expectAppliedOnce() const
    {
        EXPECT_EQ(u.db.scalar("select count(*) from calls"), kLines);
        EXPECT_EQ(u.db.scalar("select count(distinct id) from calls"), kLines);
        EXPECT_EQ(u.db.scalar("select n from gate"), 1);
        EXPECT_EQ(u.dataVersion(), 90);
    }
};

TEST(RunGuard, ASecondRunAWindowAndACheckWhileARunLoadsChangeNothing)
{
    GuardSetup s;
    s.startHeldRun();
    const std::optional<RunHolder> holder = awaitHolder(s.u.db);
    ASSERT_TRUE(holder.has_value());
    EXPECT_GT(holder->attachment, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the first run waits at its gate line

    const auto second = s.u.run();
    EXPECT_EQ(second.status, 13) << second.output;
    const std::string refusal = "Auf dieser Datenbank läuft bereits ein Datenupdate (Rechner ";
    EXPECT_NE(second.output.find(refusal), std::string::npos) << second.output;
    EXPECT_NE(second.output.find(", Verbindung " + std::to_string(holder->attachment) + ", seit "), std::string::npos)
        << second.output;
    EXPECT_NE(second.output.find("); es wurde nichts geändert."), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("Import der Version"), std::string::npos) << second.output;

    std::vector<std::string> check{"--check", "--package", s.u.package->folder()};
    for (const std::string& a : s.u.target(s.u.db.file()))
        check.push_back(a);
    const auto checked = RunProgram(check);
    EXPECT_EQ(checked.status, 13) << checked.output;
    EXPECT_NE(checked.output.find("Ein Datenupdate läuft gerade (seit "), std::string::npos) << checked.output;
    EXPECT_EQ(checked.output.find("Es stehen Updates an"), std::string::npos) << checked.output;

    // The window: the refusal as a message, the location page open for another database.
    Wizard window(*s.u.package, &s.u.db);
    ASSERT_TRUE(window.start());
    EXPECT_NE(window.frm->Outcome().cause.find(refusal), std::string::npos);
    ASSERT_FALSE(window.view.boxes.empty());
    EXPECT_EQ(window.view.boxes.back().text, window.frm->Outcome().cause);
    EXPECT_TRUE(window.frm->Pages().PageEnabled(Page::pgDbConfig));
    EXPECT_FALSE(window.frm->Subsystems().session.Database().Connected());
    EXPECT_EQ(window.frm->State(), TImportState::isIntro);

    s.release();
    s.running.thread.join();
    EXPECT_EQ(s.first.status, 0) << s.first.output;
    s.expectAppliedOnce();
    const auto again = s.u.run();
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("akutellen Stand"), std::string::npos) << again.output;
}

// The holder is named from the engine's knowledge of the lock: a holder row edited by hand names
// nobody else; the start time is a full time of day.
TEST(RunGuard, TheRefusalNamesTheConnectionThatHoldsTheLock)
{
    GuardSetup s;
    s.startHeldRun();
    const std::optional<RunHolder> holder = awaitHolder(s.u.db);
    ASSERT_TRUE(holder.has_value());
    ASSERT_GT(holder->attachment, 0);
    s.u.db.exec("UPDATE IMPORT_LOG SET RECORDS_WRITE = 14 WHERE VERSION = 0 AND FILE_ID = -7");
    const auto second = s.u.run();
    EXPECT_EQ(second.status, 13) << second.output;
    EXPECT_NE(second.output.find(", Verbindung " + std::to_string(holder->attachment) + ", seit "), std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find(", Verbindung 14,"), std::string::npos) << second.output;
    EXPECT_TRUE(std::regex_search(second.output, std::regex("seit [0-9]{2}:[0-9]{2}:[0-9]{2}\\)"))) << second.output;
    s.release();
    s.running.thread.join();
    EXPECT_EQ(s.first.status, 0) << s.first.output;
    s.expectAppliedOnce();
}

// The window holds the guard from Finish to the end of its run only: open on its update-info page
// or on its final page it blocks no unattended run and no --check; its Finish that meets a run at
// work is refused and changes nothing; its Finish after another run applied the versions finds
// nothing left to do.
TEST(RunGuard, AWindowHoldsTheGuardOnlyWhileItsRunWorks)
{
    GuardSetup s;
    std::vector<std::string> check{"--check", "--package", s.u.package->folder()};
    for (const std::string& a : s.u.target(s.u.db.file()))
        check.push_back(a);

    Wizard waiting(*s.u.package, &s.u.db);
    ASSERT_TRUE(waiting.openUpdateInfo());
    EXPECT_EQ(RunProgram(check).status, 1); // updates pending, nothing held

    // A run starts while the window waits on its page; the window's Finish meets it.
    s.startHeldRun();
    ASSERT_TRUE(awaitHolder(s.u.db).has_value());
    waiting.frm->FinishButtonClick();
    ASSERT_FALSE(waiting.view.boxes.empty());
    EXPECT_NE(waiting.view.boxes.back().text.find("Auf dieser Datenbank läuft bereits ein Datenupdate"),
              std::string::npos)
        << waiting.view.boxes.back().text;
    EXPECT_EQ(waiting.frm->State(), TImportState::isIntro);
    s.release();
    s.running.thread.join();
    EXPECT_EQ(s.first.status, 0) << s.first.output;
    s.expectAppliedOnce();

    // Finish again: under the guard the versions are read anew, and none is left.
    waiting.frm->FinishButtonClick();
    EXPECT_EQ(waiting.frm->State(), TImportState::isUpToDate);
    s.expectAppliedOnce();
    EXPECT_EQ(RunProgram(check).status, 0);

    // A window that ran the update and stands on its final page holds nothing either.
    Unattended other(countingPackage(), true);
    addCountingProcedure(other.db);
    Wizard done(*other.package, &other.db);
    ASSERT_TRUE(done.openUpdateInfo());
    done.frm->FinishButtonClick();
    EXPECT_EQ(done.frm->State(), TImportState::isFinished);
    EXPECT_EQ(done.frm->Pages().ActivePage(), Page::pgInfo);
    const auto after = other.run();
    EXPECT_EQ(after.status, 0) << after.output;
    EXPECT_NE(after.output.find("akutellen Stand"), std::string::npos) << after.output;
}

// No run without the guard: a login that may not write the import log is refused before the first
// change and told which right it lacks.
TEST(RunGuard, ALoginThatCannotWriteTheImportLogChangesNothing)
{
    Unattended u(countingPackage(), false, 80, "[Login]\nUserName=LESER\nPassword=x\n");
    addCountingProcedure(u.db);
    u.db.exec("revoke execute on procedure update_import_log from public");
    u.db.exec("revoke insert, update, delete on import_log from public");
    for (const std::string& mode : {"unattended", "check"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> args = u.args();
        if (mode == "check")
            args = {"--check",
                    "--package",
                    u.package->folder(),
                    "--database",
                    u.db.file(),
                    "--settings",
                    u.package->path("rvimport.conf")};
        const auto r = RunProgram(args);
        EXPECT_EQ(r.status, 3) << r.output;
        EXPECT_NE(
            r.output.find("Ohne Laufsperre wird nicht aktualisiert: diese Anmeldung darf das Importprotokoll nicht "
                          "schreiben"),
            std::string::npos)
            << r.output;
    }
    EXPECT_EQ(u.db.scalar("select count(*) from calls"), 0);
    EXPECT_EQ(u.dataVersion(), 80);
}

TEST(RunGuard, AKilledRunLeavesNoGuardAndTheNextRunFinishesOnce)
{
    GuardSetup s;
    s.hold();
    ProgramResult killed;
    std::atomic<int> pid{0};
    Joined running{std::thread([&] { killed = s.u.run([&](int p, const std::string&) { pid = p; }); }),
                   [&] { s.release(); }};
    ASSERT_TRUE(awaitHolder(s.u.db).has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    running.thread.join();
    EXPECT_EQ(killed.status, 128 + SIGKILL);
    s.release();

    const auto started = std::chrono::steady_clock::now();
    const auto next = s.u.run();
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    s.expectAppliedOnce();
}

// The update's own work beside the guard: a script that changes the import log's table, and the
// procedures that write the log, on both protocols.
class GuardAndScript : public ::testing::TestWithParam<bool> {};

TEST_P(GuardAndScript, AScriptThatAltersTheImportLogRunsToItsEnd)
{
    Unattended u(countingPackage("ALTER TABLE IMPORT_LOG ADD NOTE VARCHAR(10);\n"
                                 "UPDATE IMPORT_LOG SET NOTE = 'x' WHERE VERSION = 90;\n"),
                 GetParam());
    addCountingProcedure(u.db);
    const auto r = u.run();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(u.db.scalar("select count(*) from calls"), kLines);
    EXPECT_EQ(u.db.scalar("select count(*) from import_log where note = 'x' and file_id = 10"), 1);
    EXPECT_EQ(u.dataVersion(), 90);
}

INSTANTIATE_TEST_SUITE_P(Protocols, GuardAndScript, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Local"; });

// The embedded engine opens a file for one process: a second process is refused by the engine
// before any guard, in German.
TEST(RunGuard, ALocalFileInUseIsRefusedInGerman)
{
    Unattended u(countingPackage());
    addCountingProcedure(u.db);
    const auto held = u.db.open();
    const auto r = u.run();
    EXPECT_EQ(r.status, 13) << r.output;
    EXPECT_NE(r.output.find("Auf dieser Datenbank läuft bereits ein Datenupdate oder ein anderes Programm hat die "
                            "Datei geöffnet"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(ScalarOf(*held, "select count(*) from calls"), 0);
}

} // namespace
} // namespace rv
