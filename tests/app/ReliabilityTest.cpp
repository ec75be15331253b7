// Interrupted runs, lost connections, damaged input, locks: the wizard reports, never hangs, and a
// new run finishes with the same database as an uninterrupted one.
#include "Forwarder.h"
#include "ProgramRunner.h"
#include "WizardHarness.h"
#include "db/Query.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace rv {
namespace {

using namespace test;

// Two versions of two files each; the manufacturer files cross a commit point (50000).
std::unique_ptr<TestPackage> largePackage(const std::string& script = {})
{
    auto p = std::make_unique<TestPackage>();
    p->write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=2\n1=90;Neunzig;V90\\;V.INI\n2=91;Einundneunzig;V91\\;V.INI\n");
    const std::string parts = PartsLines(1, 20000, [](int i) { return std::to_string(i % 89) + ".75"; });
    for (const char* v : {"V90", "V91"}) {
        p->write(std::string(v) + "/V.INI",
                 "[L]\nCOUNT=1\n1=G;G;80000\n[G]\nCOUNT=2\n1=10;H;HERST.TXT;INS_HERSTELLER;F\n"
                 "2=20;T;TEILE.TXT;INS_TEILENR;FT\n[F]\nCOUNT=2\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n"
                 "[FT]\nCOUNT=3\n1=TEILE_ID;1;8;2\n2=TEILENR;9;20;1\n3=PREIS;29;10;3\n");
        p->write(std::string(v) + "/HERST.TXT", ManufacturerLines(v[2] == '0' ? 1 : 30001, 60000));
        p->write(std::string(v) + "/TEILE.TXT", parts);
    }
    if (!script.empty())
        p->write("V91/update.sql", script);
    return p;
}

std::vector<std::string> unattendedArgs(const TestPackage& p, const TestDatabase& db)
{
    std::vector<std::string> a{"--unattended", "--confirm-backup", "--confirm-no-users", "--package", p.folder()};
    if (db.onServer())
        a.insert(a.end(),
                 {"--server", TestServer::get().host, "--database", db.file(), "--settings", p.path("rvimport.conf")});
    else
        a.insert(a.end(), {"--database", db.file()});
    return a;
}

struct Database {
    TestDatabase db;
    explicit Database(bool onServer, TestPackage& p) : db(ConfigScheme::ConfigTable, onServer)
    {
        db.setConfig(10102, "80");
        p.writePrivate("rvimport.conf",
                       "[Login]\nUserName=" + TestServer::get().user + "\nPassword=" + TestServer::get().password
                           + "\n");
    }
    std::string state() const
    {
        // The initialisation procedures log each call; a kill after them and before the new data
        // version is recorded runs them again, which is theirs to allow. What they did is compared.
        return db.dump({"HERSTELLER", "TEILE", kImportLogWork, "(SELECT DISTINCT NAME FROM INIT_LOG)"})
            + db.query("select cfg_value from sys_config where cfg_id = 10102")[0][0].asString();
    }
};

using Clock = std::chrono::steady_clock;
// A moment to kill the program at: seen in its output so far, in the time since it started, or in
// the database (on the server, where the test may look while the program works).
using KillPoint = std::function<bool(const std::string& output, Clock::duration elapsed)>;

KillPoint whenOutput(std::string pattern)
{
    return [pattern](const std::string& out, auto) { return out.find(pattern) != std::string::npos; };
}

// The second pattern after the first: a moment inside a step that announces itself.
KillPoint whenOutputAfter(std::string first, std::string then)
{
    return [first, then](const std::string& out, auto) {
        const auto at = out.find(first);
        return at != std::string::npos && out.find(then, at + first.size()) != std::string::npos;
    };
}

// A moment that may pass too quickly to be seen, or else a later one, so that a run that missed the
// first is still interrupted and the points after it get their turn. The later one is looked at
// first: it reads only the output, while the narrow one may ask the database, which on a loaded
// machine can take longer than the rest of the run.
KillPoint either(KillPoint narrow, KillPoint later)
{
    return [narrow, later](const std::string& out, Clock::duration elapsed) {
        return later(out, elapsed) || narrow(out, elapsed);
    };
}

KillPoint whenElapsed(int ms)
{
    return [ms](const std::string&, auto elapsed) { return elapsed > std::chrono::milliseconds(ms); };
}

struct KillRuns {
    int kills = 0, runs = 0;
};

// Runs the program again and again, each run killed (SIGKILL) at the next kill point, until a run
// after the last point has finished; every run that was not killed must end with exit status 0.
KillRuns runUntilDone(const std::vector<std::string>& args, const std::vector<KillPoint>& points)
{
    KillRuns k;
    for (std::size_t next = 0;; ++next) {
        EXPECT_LT(++k.runs, 60) << "no end in sight";
        if (k.runs >= 60)
            return k;
        const auto started = Clock::now();
        bool killed = false;
        const auto r = RunProgram(args, [&](int pid, const std::string& out) {
            if (!killed && next < points.size() && points[next](out, Clock::now() - started)) {
                ::kill(pid, SIGKILL);
                killed = true;
            }
        });
        if (r.status == 128 + SIGKILL) {
            ++k.kills;
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.output;
        if (r.status != 0 || next >= points.size())
            return k; // the last run was not interrupted
    }
}

class Interrupted : public ::testing::TestWithParam<bool> {};

TEST_P(Interrupted, KilledAnywhereAndRestartedEndsAsAnUninterruptedRun)
{
    // A kill after the script's commit and before the new data version runs the script again on
    // the next run: a package's script must be rerunnable, as its data procedures are.
    const std::string script = "UPDATE OR INSERT INTO INIT_LOG (SEQ, NAME) VALUES (9001, 'script') MATCHING (SEQ);\n"
                               "UPDATE HERSTELLER SET BEZEICHNUNG = 'Skript' WHERE HERST_ID = 7;\n";
    auto p = largePackage(script);
    Database reference(GetParam(), *p);
    ASSERT_EQ(RunProgram(unattendedArgs(*p, reference.db)).status, 0);
    const std::string expected = reference.state();

    // Kill points: what the output shows (the progress lines name the line reached; the commit
    // after line 50000 falls between the lines 48600 and 59400), the start of the second version,
    // times after the start, and on the server, where the test may look into the database
    // meanwhile, the moment after the second version's script has committed and before its data
    // version is recorded.
    std::vector<KillPoint> points;
    for (const char* pattern :
         {"Import der Version 90", "HERST.TXT Zeile 10800 ", "HERST.TXT Zeile 48600 ", "HERST.TXT Zeile 59400 ",
          "T TEILE.TXT", "Import der Version 91", "HERST.TXT Zeile 16200 ", "TEILE.TXT Zeile 12000 "})
        points.push_back(whenOutput(pattern));
    for (int ms : {150, 400, 700, 1100})
        points.push_back(whenElapsed(ms));
    Database interrupted(GetParam(), *p);
    if (interrupted.db.onServer())
        points.push_back([&](const std::string&, auto) {
            return interrupted.db.scalar("select count(*) from init_log where seq = 9001") > 0;
        });
    const KillRuns k = runUntilDone(unattendedArgs(*p, interrupted.db), points);
    EXPECT_EQ(interrupted.state(), expected);
    std::printf("[ kill points tried: %d, runs: %d ]\n", k.kills, k.runs);
    EXPECT_GE(k.kills, 8);
}

// Three versions; the second loads a parts map (file id 61, so the stock links of a few thousand
// stock rows are reconciled at the end) and has a script that defines a table and a procedure
// (each committed on its own) and then inserts rows with plain INSERTs, which cannot run twice.
std::unique_ptr<TestPackage> resumablePackage()
{
    auto p = std::make_unique<TestPackage>();
    p->write("RVIMPORT.INI",
             "[VERSIONS]\nCOUNT=3\n1=81;Eins;V81\\;V.INI\n2=82;Zwei;V82\\;V.INI\n"
             "3=83;Drei;V83\\;V.INI\n");
    const std::string fields = "[F]\nCOUNT=2\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n"
                               "[FM]\nCOUNT=3\n1=MASTERCODE;1;7;1\n2=HPTGRPNR;8;4;2\n3=ERSATZTEILNR;12;8;2\n";
    for (const auto& [v, first] :
         std::vector<std::pair<std::string, int>>{{"V81", 1}, {"V82", 10001}, {"V83", 20001}}) {
        const bool map = v == "V82";
        p->write(v + "/V.INI",
                 "[L]\nCOUNT=1\n1=G;G;" + std::string(map ? "10000" : "8000") + "\n[G]\nCOUNT=" + (map ? "2" : "1")
                     + "\n1=10;Hersteller;HERST.TXT;INS_HERSTELLER;F\n"
                     + (map ? "2=61;Ersatzteilnummern;MAP.TXT;INS_TEILE_MAP;FM\n" : "") + fields);
        p->write(v + "/HERST.TXT", ManufacturerLines(first, 8000));
    }
    std::string map,
        script = "CREATE TABLE DV82_T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));\n"
                 "SET TERM ^ ;\n"
                 "CREATE PROCEDURE DV82_P RETURNS (N INTEGER) AS BEGIN "
                 "SELECT COUNT(*) FROM DV82_T INTO :N; SUSPEND; END^\n"
                 "SET TERM ; ^\n";
    char line[32];
    for (int i = 1; i <= 2000; ++i) {
        std::snprintf(line, sizeof line, "M%-6d   1%8d\n", i, 5000 + i);
        map += line;
        if (i <= 1000)
            script += "INSERT INTO DV82_T (ID, NAME) VALUES (" + std::to_string(i) + ", 'Zeile');\n";
    }
    p->write("V82/MAP.TXT", map);
    p->write("V82/update.sql", script);
    return p;
}

// Stock rows, their links (each its own master code) and articles, plus links nothing refers to.
void seedStock(const TestDatabase& db)
{
    db.exec("execute block as declare i integer = 1; begin while (i <= 2000) do begin "
            "insert into lager_rel values (:i, 'M' || :i, 1, 1); insert into lager values (:i, :i, 'S' || :i); "
            "insert into artikel values (:i, 7); i = i + 1; end "
            "insert into lager_rel values (9001, 'X', 1, 1); insert into lager_rel values (9002, 'Y', 1, 1); end");
}

// What an update leaves, apart from the fixture's call logs, the reconciliation's work table and the
// wizard's own marks in the import log.
std::string resumableState(const TestDatabase& db)
{
    return db.dump({"HERSTELLER", "TEILE_MAP", "LAGER", "LAGER_REL", "TYP_REL", "ARTIKEL", "DV82_T",
                    "(SELECT * FROM IMPORT_LOG WHERE FILE_ID >= 0)",
                    "(SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'DV82_P')",
                    "(SELECT * FROM DV82_P)"})
        + db.query("select cfg_value from sys_config where cfg_id = 10102")[0][0].asString();
}

TEST_P(Interrupted, TheScriptAndTheReconciliationResumeWhereTheyStopped)
{
    auto p = resumablePackage();
    Database reference(GetParam(), *p);
    seedStock(reference.db);
    ASSERT_EQ(RunProgram(unattendedArgs(*p, reference.db)).status, 0);
    const std::string expected = resumableState(reference.db);
    ASSERT_NE(expected.find("5001|"), std::string::npos); // the links were reconciled

    Database interrupted(GetParam(), *p);
    seedStock(interrupted.db);
    const TestDatabase& db = interrupted.db;
    // On the server the test looks into the database while the program works, through one
    // connection held open: a new login for every look took longer, on a loaded machine, than the
    // rest of the run, which then finished before its kill point was seen.
    const std::unique_ptr<Connection> watch = db.onServer() ? db.open() : nullptr;
    auto scalar = [&](const std::string& sql) { return ScalarOf(*watch, sql); };
    auto dataVersion = [&] { return scalar("select cast(cfg_value as integer) from sys_config where cfg_id = 10102"); };
    auto tableExists
        = [&] { return scalar("select count(*) from rdb$relations where rdb$relation_name = 'DV82_T'") > 0; };
    // In the order in which an update passes them, so that each run gets further than the last.
    // Inside version 81 by its progress, not by a time: a start that takes less time would pass it.
    std::vector<KillPoint> points{whenOutput("Import der Version 81"),
                                  whenOutputAfter("Import der Version 81", "Zeile"),
                                  whenOutput("Import der Version 82"), whenOutput("Ersatzteilnummern MAP.TXT")};
    if (db.onServer()) {
        const KillPoint version83 = whenOutput("Import der Version 83");
        points.push_back(either(
            [&](const std::string&, auto) { return tableExists() && scalar("select count(*) from dv82_t") == 0; },
            version83));
        points.push_back(either(
            [&](const std::string&, auto) {
                return tableExists() && scalar("select count(*) from dv82_t") == 1000 && dataVersion() == 81;
            },
            version83));
        points.push_back(either([&](const std::string&, auto) { return dataVersion() == 82; },
                                whenOutput("Aktualisierung der Ersatzteilnummern")));
    } else {
        points.push_back(whenOutput("Import der Version 83"));
    }
    for (const char* phase : {"Aktualisierung der Ersatzteilnummern", "Aktualisierung der Lager-Verkn",
                              "Aktualisierung der Artikel-Verkn"}) {
        points.push_back(whenOutput(phase));
        points.push_back(whenOutputAfter(phase, "%"));
    }
    const KillRuns k = runUntilDone(unattendedArgs(*p, db), points);
    EXPECT_EQ(resumableState(db), expected);
    EXPECT_EQ(db.scalar("select records_write from import_log where version = 0 and file_id = -4"), 0);
    std::printf("[ kill points tried: %d, runs: %d ]\n", k.kills, k.runs);
    EXPECT_GE(k.kills, 8);
}

// Links that share a master code and get one new number are folded into one; a run killed twice
// inside that phase (after some of its calls are committed) and finished later keeps the same links
// and points the stock records at the same ones as a run that went through.
TEST_P(Interrupted, TwoKillsWhileLinksAreFoldedKeepTheSameLinks)
{
    auto p = resumablePackage();
    auto seed = [](const TestDatabase& db) {
        // 2000 stock records on 2000 links, ten links to each of 200 master codes.
        db.exec("execute block as declare i integer = 1; begin while (i <= 2000) do begin "
                "insert into lager_rel values (:i, 'M' || cast(mod(:i, 200) + 1 as varchar(6)), 1, 1); "
                "insert into lager values (:i, :i, 'S' || :i); insert into artikel values (:i, 7); i = i + 1; end end");
    };
    Database reference(GetParam(), *p);
    seed(reference.db);
    ASSERT_EQ(RunProgram(unattendedArgs(*p, reference.db)).status, 0);
    const std::string expected = resumableState(reference.db);
    ASSERT_EQ(reference.db.scalar("select count(*) from lager_rel"), 200); // folded

    Database interrupted(GetParam(), *p);
    seed(interrupted.db);
    const std::string phase = "Aktualisierung der Lager-Verkn";
    const KillRuns k = runUntilDone(unattendedArgs(*p, interrupted.db),
                                    {whenOutputAfter(phase, "30%"), whenOutputAfter(phase, "60%")});
    EXPECT_EQ(resumableState(interrupted.db), expected);
    EXPECT_EQ(k.kills, 2);
}

// Without any signal: version 82 (with the parts map) is recorded, version 83 fails on a line. The
// package mended, the next run loads 83 and then reconciles the links that 82 asked for.
TEST(Interrupted, AFailingLineInALaterVersionKeepsTheReconciliationPending)
{
    auto p = resumablePackage();
    std::string bad = ManufacturerLines(20001, 8000);
    bad.replace(100 * 48, 6, "    -5");
    p->write("V83/HERST.TXT", bad);
    Database db(false, *p);
    seedStock(db.db);
    auto r = RunProgram(unattendedArgs(*p, db.db));
    EXPECT_EQ(r.status, static_cast<int>(TImportState::isGroupFailed)) << r.output;
    EXPECT_EQ(db.db.scalar("select cast(cfg_value as integer) from sys_config where cfg_id = 10102"), 82);
    EXPECT_EQ(db.db.scalar("select count(*) from recon_log"), 0);
    EXPECT_EQ(db.db.scalar("select records_write from import_log where version = 0 and file_id = -4"), 1);

    p->write("V83/HERST.TXT", ManufacturerLines(20001, 8000));
    r = RunProgram(unattendedArgs(*p, db.db));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Aktualisierung der Lager-Verkn"), std::string::npos);
    EXPECT_EQ(db.db.scalar("select count(*) from lager_rel where ersatzteilnr = 5000 + rel_id"), 2000);
    EXPECT_EQ(db.db.scalar("select records_write from import_log where version = 0 and file_id = -4"), 0);
}

// On a server a commit takes a round trip: a run killed while it waits for the answer has committed
// or not, and the import log must say which. The package's procedure inserts a row per line (no
// key), so that a block loaded twice shows as rows too many. The forwarder holds the server's answers
// back near each commit point; the run is killed before the commit arrives at the server and while
// its answer is on the way, and after every kill the logged position equals the rows committed.
TEST(Interrupted, OnAServerTheImportLogCommitsWithTheLinesItCounts)
{
    constexpr int kLines = 160000; // commits after 50000, 100000, 150000 and the last line
    auto p = std::make_unique<TestPackage>();
    p->write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;Neunzig;V90\\;V.INI\n");
    p->write("V90/V.INI",
             "[L]\nCOUNT=1\n1=G;G;160000\n[G]\nCOUNT=1\n1=10;Zeilen;ROWS.TXT;INS_LINE_ROW;F\n"
             "[F]\nCOUNT=1\n1=N;1;8;2\n");
    std::string rows;
    char line[16];
    for (int i = 1; i <= kLines; ++i) {
        std::snprintf(line, sizeof line, "%8d\n", i);
        rows += line;
    }
    p->write("V90/ROWS.TXT", rows);
    Database db(true, *p);
    db.db.exec("CREATE TABLE LINE_ROWS (N INTEGER)");
    db.db.exec("CREATE PROCEDURE INS_LINE_ROW (N INTEGER) AS BEGIN INSERT INTO LINE_ROWS VALUES (:N); END");

    Forwarder forwarder;
    std::vector<std::string> args = unattendedArgs(*p, db.db);
    std::replace(args.begin(), args.end(), TestServer::get().host, forwarder.server());
    const std::unique_ptr<Connection> watch = db.db.open(); // straight to the server
    auto committed = [&] { return ScalarOf(*watch, "select count(*) from line_rows"); };
    auto logged = [&] {
        return ScalarOf(*watch,
                        "select coalesce(max(records_write), 0) from import_log where version = 90 and file_id = 10");
    };

    // The progress line printed last before each commit point (a line every 9 % of the file).
    const std::vector<std::pair<const char*, int64_t>> commitPoints{{"27%", 50000}, {"54%", 100000}, {"90%", 150000}};
    int kills = 0;
    for (const auto& [before, point] : commitPoints)
        for (const bool waitForCommit : {false, true}) {
            SCOPED_TRACE(std::to_string(point)
                         + (waitForCommit ? " committed, answer on its way" : " before the commit"));
            bool armed = false, killed = false;
            Clock::time_point armedAt;
            const auto r = RunProgram(args, [&](int pid, const std::string& out) {
                if (killed)
                    return;
                if (!armed && out.find(before) != std::string::npos) {
                    forwarder.delayAnswers(30);
                    armed = true;
                    armedAt = Clock::now();
                }
                const bool now = armed
                    && (waitForCommit ? committed() >= point : Clock::now() - armedAt > std::chrono::milliseconds(150));
                if (now) {
                    ::kill(pid, SIGKILL);
                    killed = true;
                }
            });
            forwarder.delayAnswers(0);
            ASSERT_EQ(r.status, 128 + SIGKILL) << r.output;
            ++kills;
            const int64_t rowsNow = committed();
            EXPECT_EQ(logged(), rowsNow);
            EXPECT_EQ(rowsNow % 50000, 0);
            if (waitForCommit)
                EXPECT_EQ(rowsNow, point);
        }
    const auto r = RunProgram(args);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(committed(), kLines);
    EXPECT_EQ(ScalarOf(*watch, "select count(distinct n) from line_rows"), kLines);
    EXPECT_EQ(logged(), kLines);
    EXPECT_EQ(kills, 6);
}

INSTANTIATE_TEST_SUITE_P(Protocols, Interrupted, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

TEST(Interrupted, KilledInTheScriptOrTheReconciliation)
{
    // The script runs in one transaction: a kill rolls it back and the next run runs it again.
    std::string script;
    for (int i = 0; i < 3000; ++i)
        script += "INSERT INTO INIT_LOG (SEQ, NAME) VALUES (" + std::to_string(100000 + i) + ", 's');\n";
    auto p = largePackage(script);
    p->write("V91/V.INI",
             "[L]\nCOUNT=1\n1=G;G;1\n[G]\nCOUNT=1\n1=61;M;MAP.TXT;INS_TEILE_MAP;FM\n"
             "[FM]\nCOUNT=3\n1=MASTERCODE;1;7;1\n2=HPTGRPNR;8;4;2\n3=ERSATZTEILNR;12;8;2\n");
    p->write("V91/MAP.TXT", "A      0001      7\n");
    Database db(true, *p); // on the server, so that the test may look while the program works
    db.db.exec("execute block as declare i integer = 1; begin while (i <= 3000) do begin "
               "insert into lager_rel values (:i, 'A', 1, 1); insert into lager values (:i, :i, 'S'); "
               "insert into artikel values (:i, 7); i = i + 1; end end");
    bool killed = false;
    auto r = RunProgram(unattendedArgs(*p, db.db), [&](int pid, const std::string& out) {
        if (!killed && out.find("Import der Version 91") != std::string::npos
            && db.db.scalar("select count(*) from import_log where version = 91") > 0) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    });
    ASSERT_EQ(r.status, 128 + SIGKILL);
    EXPECT_EQ(db.db.scalar("select count(*) from init_log where seq >= 100000"), 0);
    // The reconciliation commits phase by phase, after the data version 91 is recorded: a kill
    // there leaves it pending, and the next run, with no version left, reconciles again.
    killed = false;
    r = RunProgram(unattendedArgs(*p, db.db), [&](int pid, const std::string& out) {
        if (!killed && out.find("Aktualisierung der Lager-Verkn") != std::string::npos) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    });
    ASSERT_EQ(r.status, 128 + SIGKILL) << r.output;
    EXPECT_EQ(db.db.scalar("select count(*) from init_log where seq >= 100000"), 3000);
    EXPECT_EQ(db.db.scalar("select count(*) from lager_rel_temp"), 3000); // phase 1 committed
    EXPECT_EQ(db.db.scalar("select count(*) from recon_log where proc = 'R'"), 0);
    EXPECT_EQ(db.db.scalar("select records_write from import_log where version = 0 and file_id = -4"), 1);
    r = RunProgram(unattendedArgs(*p, db.db));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("erfolgreich"), std::string::npos) << r.output;
    EXPECT_EQ(db.db.scalar("select count(*) from recon_log where proc = 'R'"), 3000);
    EXPECT_EQ(db.db.scalar("select records_write from import_log where version = 0 and file_id = -4"), 0);
    r = RunProgram(unattendedArgs(*p, db.db));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("akutellen Stand"), std::string::npos);
}

TEST(LostServer, TheRunFailsWithTheErrorAndANewRunResumes)
{
    auto p = largePackage();
    Database reference(true, *p);
    ASSERT_EQ(RunProgram(unattendedArgs(*p, reference.db)).status, 0);

    Database db(true, *p);
    Forwarder forwarder;
    auto args = unattendedArgs(*p, db.db);
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--server")
            args[i + 1] = forwarder.server();
    const auto started = std::chrono::steady_clock::now();
    bool cut = false;
    const auto lost = RunProgram(args, [&](int, const std::string& out) {
        if (!cut && out.find("HERST.TXT Zeile 27000 ") != std::string::npos) { // before the first commit
            forwarder.cut();
            cut = true;
        }
    });
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_TRUE(cut);
    EXPECT_EQ(lost.status, 11) << lost.output; // isGroupFailed, with the database error shown
    EXPECT_NE(lost.output.find("Datenbankfehler"), std::string::npos) << lost.output;
    // The cause names what happened and where.
    EXPECT_NE(lost.output.find("Die Verbindung zur Datenbank ist abgerissen (" + p->path("V90/HERST.TXT") + ", Zeile "),
              std::string::npos)
        << lost.output;
    forwarder.restore();
    const auto resumed = RunProgram(args);
    EXPECT_EQ(resumed.status, 0) << resumed.output;
    EXPECT_EQ(db.state(), reference.state());
}

TEST(Locks, ARowHeldByAnotherConnectionIsReportedAfterTheLockTimeout)
{
    // The dealer's program, left open on the server, holds a row the update must change.
    auto p = TestPackage::Example();
    TestDatabase db(ConfigScheme::ConfigTable, true);
    db.setConfig(10102, "80");
    db.exec("insert into hersteller values (3, 'gesperrt')");
    p->writePrivate("locks.conf",
                    "[Database]\nLockTimeout=2\n[Login]\nUserName=" + TestServer::get().user
                        + "\nPassword=" + TestServer::get().password + "\n");
    auto other = db.open();
    Transaction holder(*other, Transaction::Kind::Data);
    ExecSQL(*other, holder, "update hersteller set bezeichnung = 'in Arbeit' where herst_id = 3");
    const auto started = std::chrono::steady_clock::now();
    const auto r
        = RunProgram({"--unattended", "--confirm-backup", "--confirm-no-users", "--package", p->folder(), "--server",
                      TestServer::get().host, "--database", db.file(), "--settings", p->path("locks.conf")});
    const auto took = std::chrono::steady_clock::now() - started;
    holder.Rollback();
    EXPECT_EQ(r.status, 11) << r.output;
    // The conflict is reported (lock time-out, or the snapshot's update conflict), not waited out.
    EXPECT_TRUE(r.output.find("335544345") != std::string::npos || r.output.find("335544336") != std::string::npos)
        << r.output;
    EXPECT_LT(took, std::chrono::seconds(30));
}

TEST(BadInput, ClearErrorsAndNoHang)
{
    struct Case {
        const char* name;
        std::function<void(TestPackage&)> damage;
        int status;
        const char* message; // in the output
    };
    const std::string binary = std::string("\x00\xff\x13\x37[L\x00]\r\nCOUNT\x00=9\n", 16);
    const Case cases[] = {
        {"empty package file", [](TestPackage& p) { p.write("RVIMPORT.INI", ""); }, 4, "[VERSIONS] fehlt"},
        {"binary package file", [&](TestPackage& p) { p.write("RVIMPORT.INI", binary); }, 4, "RVIMPORT.INI"},
        {"truncated package file",
         [](TestPackage& p) { p.write("RVIMPORT.INI", "[COMMON]\nDBVERS=27\n[VERSIONS]\nCOUNT=3\n1=81;Daten Jan"); }, 4,
         "unvollständig oder beschädigt"},
        {"huge COUNT",
         [](TestPackage& p) { p.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=2147483647\n1=81;Daten;DV81\\;DV81.INI\n"); },
         4, "2147483646 Einträge fehlen"},
        // Only a number: pending with no folder and no description file, so its groups cannot be read.
        {"version entry with too few fields",
         [](TestPackage& p) { p.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=81\n"); }, 11, "Gruppe konnte nicht"},
        {"non-numeric version", [](TestPackage& p) { p.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=8x1;a;b\\;c\n"); },
         4, "'8x1' ist kein gültiger Integerwert"},
        {"empty description file", [](TestPackage& p) { p.write("DV81/DV81.INI", ""); }, 11, "Gruppe konnte nicht"},
        {"binary description file", [&](TestPackage& p) { p.write("DV81/DV81.INI", binary); }, 11, "Gruppe konnte"},
        {"huge group COUNT",
         [](TestPackage& p) {
             p.write("DV81/DV81.INI",
                     "[P]\nCOUNT=2000000000\n1=Stammdaten;GRP;5\n[GRP]\nCOUNT=999999999\n"
                     "1=10;H;HERST.TXT;INS_HERSTELLER;F\n[F]\nCOUNT=88888888\n1=HERST_ID;1;6;2\n");
         },
         11, "'' ist kein gültiger Integerwert"}, // the missing file entries are empty ones
        {"file entry with too few fields",
         [](TestPackage& p) { p.write("DV81/DV81.INI", "[P]\nCOUNT=1\n1=S;G;5\n[G]\nCOUNT=1\n1=10;H\n"); }, 0,
         "erfolgreich"},
        {"non-numeric file id",
         [](TestPackage& p) {
             p.write("DV81/DV81.INI", "[P]\nCOUNT=1\n1=S;G;5\n[G]\nCOUNT=1\n1=zehn;H;HERST.TXT;INS_HERSTELLER;F\n");
         },
         11, "'zehn' ist kein gültiger Integerwert"},
        {"non-numeric record count", [](TestPackage& p) { p.write("DV81/DV81.INI", "[P]\nCOUNT=1\n1=S;G;viele\n"); },
         11, "'viele'"},
        {"non-numeric width",
         [](TestPackage& p) {
             p.write("DV81/DV81.INI",
                     "[P]\nCOUNT=1\n1=S;G;5\n[G]\nCOUNT=1\n1=10;H;HERST.TXT;INS_HERSTELLER;F\n"
                     "[F]\nCOUNT=1\n1=HERST_ID;1;breit;2\n");
         },
         11, "'breit'"},
        {"data file with NUL bytes",
         [](TestPackage& p) { p.write("DV81/HERST.TXT", std::string("     1Null\0Byte\r\n     2Zwei\r\n", 27)); }, 0,
         "erfolgreich"},
        {"a number field holding a NUL byte",
         [](TestPackage& p) { p.write("DV81/HERST.TXT", std::string(" ,5\0,5Name\r\n", 12)); }, 11,
         "',5\\x00,5' ist kein gültiger Integerwert"}, // the whole value, the NUL shown
        {"a caption and a file entry that would steer the terminal",
         [](TestPackage& p) {
             p.write("RVIMPORT.INI",
                     "[COMMON]\nDBVERS=27\nDATAVERS=80\n[VERSIONS]\nCOUNT=1\n"
                     "1=81;Daten\x1b[2J\x9b"
                     "31mJanuar;DV81\\;DV81.INI\n");
             p.write("DV81/DV81.INI",
                     "[P]\nCOUNT=1\n1=S\x07;G;5\n[G]\nCOUNT=1\n1=10;H\x1b[1m;HERST.TXT;INS_HERSTELLER;F\n"
                     "[F]\nCOUNT=1\n1=HERST_ID;1;6;2\n");
         },
         0, "Update 81 Daten\\x1b[2J\\u009b31mJanuar"},
        {"a 10 MB line", [](TestPackage& p) { p.write("DV81/HERST.TXT", "     1" + std::string(10 << 20, 'x')); }, 0,
         "erfolgreich"},
        {"data file of zero bytes", [](TestPackage& p) { p.write("DV81/HERST.TXT", ""); }, 11, "leer"},
        {"script with an unterminated string",
         [](TestPackage& p) { p.write("DV81/update.sql", "INSERT INTO INIT_LOG VALUES (1, 'offen);\n"); }, 12,
         "Sql-Scriptes"},
        {"script with an unterminated comment",
         [](TestPackage& p) { p.write("DV81/update.sql", "INSERT INTO INIT_LOG VALUES (1, 'x'); /* offen\n"); }, 0,
         "erfolgreich"},
        {"script with an empty terminator",
         [](TestPackage& p) { p.write("DV81/update.sql", "SET TERM ;\nINSERT INTO INIT_LOG VALUES (1, 'x');\n"); }, 0,
         "erfolgreich"},
        {"script whose terminator is never reset",
         [](TestPackage& p) { p.write("DV81/update.sql", "SET TERM ^ ;\nINSERT INTO INIT_LOG VALUES (1, 'x');\n"); }, 0,
         "erfolgreich"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = TestPackage::Example();
        c.damage(*p);
        TestDatabase db;
        db.setConfig(10102, "80");
        db.setConfig(10001, "P");
        const auto started = std::chrono::steady_clock::now();
        const auto r = RunProgram({"--unattended", "--confirm-backup", "--confirm-no-users", "--package", p->folder(),
                                   "--database", db.file()});
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find_first_of("\x1b\x07"), std::string::npos) << r.output; // nothing steers the terminal
    }
}

TEST(BadInput, DamagedSettingsRegistryAndDatabase)
{
    auto p = TestPackage::Example();
    p->write("bad.reg", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Software\n");
    p->write("bad.conf", std::string("\xff\xfe[Installation\nRegistryFile=") + p->path("bad.reg") + "\n");
    p->write("reg.conf", "[Installation]\nRegistryFile=" + p->path("bad.reg") + "\n");
    // A registry file that cannot be read (as root, whom no permission stops: a folder in its place)
    // is named, not taken for an installation without entries.
    std::filesystem::create_directory(p->path("folder.reg"));
    p->write("folder.conf", "[Installation]\nRegistryFile=" + p->path("folder.reg") + "\n");
    for (const auto& [settings, message] : std::vector<std::pair<std::string, std::string>>{
             {"bad.conf", "Keine Verbindung"},
             {"reg.conf", "bad.reg, Zeile 2"},
             {"folder.conf",
              "Die Registrierungsdatei " + p->path("folder.reg") + " kann nicht gelesen werden: Is a directory"}}) {
        const auto r = RunProgram({"--unattended", "--confirm-backup", "--confirm-no-users", "--package", p->folder(),
                                   "--settings", p->path(settings)});
        EXPECT_EQ(r.status, 3) << r.output;
        EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
    }
    p->write("garbage.fdb", std::string(64 * 1024, '\x5a'));
    const auto r = RunProgram({"--unattended", "--confirm-backup", "--confirm-no-users", "--package", p->folder(),
                               "--database", p->path("garbage.fdb")});
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("Datenbankfehler"), std::string::npos) << r.output;
}

} // namespace
} // namespace rv
