#include "JsonOutput.h"
#include "UnattendedSetup.h"

#include "db/Connection.h"
#include "db/Transaction.h"
#include "support/ResourceStrings.h"
#include "support/RunLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <csignal>
#include <thread>

namespace rv {
namespace {

using namespace test;

// A failure, with what the person is told: the state (window) or exit status (unattended), and a
// text naming the cause that the final page, the unattended output and the run log all show.
struct FailureCase {
    const char* name;
    std::function<void(TestPackage&, const TestDatabase&)> arrange;
    TImportState state;
    int status;
    std::string cause;
};

const std::vector<FailureCase>& failureCases()
{
    static const std::vector<FailureCase> cases{
        {"a failing update script names its statement, line and the server's message",
         [](TestPackage& p, const TestDatabase&) {
             p.write("DV83/update.sql", "-- update 83\nCOMMIT;\n\nUPDATE NO_SUCH_TABLE\n  SET X = 1;\n");
         },
         TImportState::isScriptFailed, 12, "update.sql, Anweisung 1 (Zeile 4): UPDATE NO_SUCH_TABLE\n"},
        {"the server's message of the failing statement",
         [](TestPackage& p, const TestDatabase&) { p.write("DV83/update.sql", "UPDATE NO_SUCH_TABLE SET X = 1;\n"); },
         TImportState::isScriptFailed, 12, "Table unknown\nNO_SUCH_TABLE"},
        {"a data line the procedure refuses is named by its file and line",
         [](TestPackage& p, const TestDatabase&) {
             p.write("DV81/HERST.TXT", ManufacturerLines(1, 2) + "    -3Kaputt\n");
         },
         TImportState::isGroupFailed, 11, "/DV81/HERST.TXT, Zeile 3:\n"},
        {"a statement after a block comment is named by its first line of code",
         [](TestPackage& p, const TestDatabase&) {
             p.write("DV83/update.sql", "/* neu\n   in 83 */\nUPDATE NO_SUCH_TABLE SET X = 1;\n");
         },
         TImportState::isScriptFailed, 12, "Anweisung 1 (Zeile 3): UPDATE NO_SUCH_TABLE SET X = 1\n"},
        {"a NUL byte does not cut the cause",
         [](TestPackage& p, const TestDatabase&) {
             p.write("DV83/update.sql", std::string("UPDATE HERSTELLER SET BEZEICHNUNG = 'a") + '\0' + "b';\n");
         },
         TImportState::isScriptFailed, 12,
         "(Zeile 1): UPDATE HERSTELLER SET BEZEICHNUNG = 'a\\0b'\nupdate.sql, Zeile 1: die Anweisung enthält ein "
         "NUL-Byte"},
        {"a blank in a procedure name is shown",
         [](TestPackage& p, const TestDatabase&) { p.replace("DV81/DV81.INI", "INS_HERSTELLER;", "INS_HERSTELLER ;"); },
         TImportState::isGroupFailed, 11, "\"INS_HERSTELLER \""},
        {"a missing description file",
         [](TestPackage& p, const TestDatabase&) { std::filesystem::remove(p.path("DV82/DV82.INI")); },
         TImportState::isGroupFailed, 11, "Die Beschreibungsdatei "},
        {"a description file without the edition's section, named as it is on disk",
         [](TestPackage& p, const TestDatabase&) {
             p.write("DV82/DV82.INI", "[L]\nCOUNT=1\n1=Stammdaten;GRP_STAMM;800\n");
             // The package names it in small letters, with its backslash.
             p.replace("RVIMPORT.INI", "DV82\\;DV82.INI", "dv82\\;dv82.ini");
         },
         TImportState::isGroupFailed, 11, "/DV82/DV82.INI hat keine Gruppen im Abschnitt [P]"},
        {"a data file entry with a bad file id",
         [](TestPackage& p, const TestDatabase&) {
             p.write("DV81/DV81.INI",
                     "[P]\nCOUNT=1\n1=Stammdaten;G;5\n[G]\nCOUNT=1\n1=1x;Hersteller;HERST.TXT;"
                     "INS_HERSTELLER;F\n[F]\nCOUNT=2\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n");
         },
         TImportState::isGroupFailed, 11, "Version 81: "},
    };
    return cases;
}

TEST(FailureCause, ShownOnTheFinalPage)
{
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        auto package = TestPackage::Example();
        UpdateSetup setup(*package, false, "P");
        auto& [db, w] = setup;
        c.arrange(*package, db);
        ASSERT_TRUE(w.openUpdateInfo());
        w.frm->FinishButtonClick();
        EXPECT_EQ(w.frm->State(), c.state);
        EXPECT_NE(w.view.texts["lblMsg"].find("Ursache:\n"), std::string::npos) << w.view.texts["lblMsg"];
        EXPECT_NE(w.view.texts["lblMsg"].find(c.cause), std::string::npos) << w.view.texts["lblMsg"];
    }
}

TEST(FailureCause, PrintedUnattendedAndLogged)
{
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        Unattended u(TestPackage::Example());
        c.arrange(*u.package, u.db);
        const auto r = u.run();
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.cause), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Protokoll: " + TestRunLog()), std::string::npos) << r.output;
        const std::string log = ReadFile(TestRunLog());
        EXPECT_NE(log.find(c.cause.substr(0, c.cause.find('\n'))), std::string::npos) << log;
    }
}

// Over a server the lines go in blocks; a block that fails is replayed line by line, and the cause
// names the line that failed, not the block's last, in the output, the JSON object and the log.
class FailingLine : public ::testing::TestWithParam<bool> {};

TEST_P(FailingLine, TheCauseNamesTheLineThatFailed)
{
    constexpr int kLines = 1000;
    for (const int bad : {1, 100, 187, 188, kLines}) {
        SCOPED_TRACE("line " + std::to_string(bad));
        Unattended u(TestPackage::Manufacturers(kLines), GetParam());
        std::string lines = ManufacturerLines(1, kLines);
        const std::size_t lineLength = lines.find('\n') + 1;
        lines.replace(static_cast<std::size_t>(bad - 1) * lineLength, 6, "    -5");
        u.package->write("V90/HERST.TXT", lines);
        const auto r = u.run({"--json"});
        EXPECT_EQ(r.status, 11) << r.output;
        const std::string named = "/V90/HERST.TXT, Zeile " + std::to_string(bad) + ":\n";
        EXPECT_NE(r.output.find(named), std::string::npos) << r.output;
        EXPECT_NE(JsonOf(r.output)["cause"].toString().toStdString().find(named), std::string::npos) << r.output;
        EXPECT_NE(ReadFile(TestRunLog()).rfind(named.substr(0, named.size() - 2)), std::string::npos);
        // Nothing of the file is committed: the lines before the failing one go back with it.
        EXPECT_EQ(u.db.scalar("select count(*) from hersteller"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, FailingLine, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

// The data version is written outside the guarded part of the run: a row another connection holds
// used to leave the run "importing" for ever. Now it fails, naming the lock.
TEST(FailureCause, AnErrorAfterTheGuardedPartFailsTheRun)
{
    auto package = TestPackage::Manufacturers(10);
    WizardSettings settings;
    settings.LockTimeout = 1;
    UpdateSetup setup(*package, false, {}, settings);
    auto& [db, w] = setup;
    ASSERT_TRUE(w.openUpdateInfo());
    const auto other = db.open();
    Transaction holder(*other, Transaction::Kind::Data);
    ExecSQL(*other, holder, "UPDATE SYS_CONFIG SET CFG_VALUE = CFG_VALUE WHERE CFG_ID = 10102");

    w.frm->FinishButtonClick();
    EXPECT_EQ(w.frm->State(), TImportState::isFailed);
    EXPECT_NE(w.view.texts["lblMsg"].find("Ursache:\n"), std::string::npos) << w.view.texts["lblMsg"];
    EXPECT_NE(w.view.texts["lblMsg"].find("lock"), std::string::npos) << w.view.texts["lblMsg"];
    EXPECT_EQ(w.view.buttons[btnCancel], str::BtnClose); // the window can be closed without a cancel
    holder.Rollback();
}

TEST(FailureCause, VersionGateFailuresAfterTheConnect)
{
    {
        SCOPED_TRACE("a bad version field is the package's fault: exit 4, naming the entry");
        Unattended u(TestPackage::Example());
        u.package->write("RVIMPORT.INI", "[COMMON]\nDATAVERS=80\n[VERSIONS]\nCOUNT=1\n1=81 ;Januar;DV81\\;DV81.INI\n");
        const auto r = u.run();
        EXPECT_EQ(r.status, 4) << r.output;
        EXPECT_NE(r.output.find("81 "), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Keine Verbindung"), std::string::npos) << r.output;
    }
    {
        SCOPED_TRACE("missing configuration procedures are the database's: failed, naming the procedure");
        Unattended u(TestPackage::Example());
        u.db.exec("DROP PROCEDURE READ_CONFIG");
        u.db.exec("DROP PROCEDURE READ_CFGINTVALUE");
        const auto r = u.run();
        EXPECT_EQ(r.status, 6) << r.output;
        EXPECT_NE(r.output.find("Die Verbindung zur Datenbank steht"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("READ_CFGINTVALUE"), std::string::npos) << r.output;
    }
}

// Runs a definition in dialect 3, where "..." names an identifier: how a database of dialect 1
// comes to hold a quoted lower-case name (made while it was of dialect 3). A local database only.
void execDialect3(const TestDatabase& db, const std::string& sql)
{
    auto setDialect = [&](int dialect) {
        const std::string command = "gfix -sql_dialect " + std::to_string(dialect) + " " + db.file();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    };
    setDialect(3);
    {
        auto c = db.open();
        c->Disconnect();
        c->SQLDialect = 3;
        c->Connect();
        Transaction t(*c, Transaction::Kind::Data);
        ExecSQL(*c, t, sql);
        t.Commit();
    }
    setDialect(1);
}

TEST(FailureCause, InitialisationProcedureErrorsAreWarnings)
{
    Unattended u(TestPackage::Example());
    u.db.exec("ALTER PROCEDURE INIT_ALL_EBAY_SHOP_MAPPING AS BEGIN EXCEPTION E_IMPORT_FAILED; END");
    // Only the quoted lower-case name: dialect 1 cannot call it.
    u.db.exec("DROP PROCEDURE INIT_ALL_EBAY_TITEL_MAPPING");
    execDialect3(u.db, "CREATE PROCEDURE \"init_all_ebay_titel_mapping\" AS BEGIN END");
    const auto r = u.run();
    EXPECT_EQ(r.status, 0) << r.output; // the outcome stays as it was
    EXPECT_NE(
        r.output.find("Warnung: Initialisierungsprozedur INIT_ALL_EBAY_SHOP_MAPPING: exception 1\nE_IMPORT_FAILED\n"
                      "Datensatz abgelehnt"),
        std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Warnung: Initialisierungsprozedur init_all_ebay_titel_mapping gibt es nur"),
              std::string::npos)
        << r.output;
    EXPECT_NE(ReadFile(TestRunLog()).find("Warnung: Initialisierungsprozedur INIT_ALL_EBAY_SHOP_MAPPING: exception 1"),
              std::string::npos);
    EXPECT_EQ(u.db.scalar("select count(*) from init_log where name = 'versand'"), 3); // the others ran
}

TEST(FailureCause, AnUnreadableConfigurationValueIsAWarning)
{
    Unattended u(TestPackage::Example());
    u.db.setConfig(10102, "8O"); // a letter for a digit: read as 0, as the table scheme always did
    const auto r = u.run();
    EXPECT_EQ(r.status, 10) << r.output; // data version 0 is too old for the package
    EXPECT_NE(r.output.find("Warnung: Konfigurationswert 10102 nicht lesbar, es gilt 0: '8O'"), std::string::npos)
        << r.output;
}

TEST(FailureCause, BothSpellingsCallTheUpperCaseName)
{
    Unattended u(TestPackage::Example());
    execDialect3(u.db, "CREATE PROCEDURE \"init_all_ebay_shop_mapping\" AS BEGIN END");
    const auto r = u.run();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Warnung"), std::string::npos) << r.output;
    EXPECT_EQ(u.db.scalar("select count(*) from init_log where name = 'shop'"), 3);
}

TEST(RunLog, AWholeRunAndARefusedLoginWithoutItsPassword)
{
    Unattended u(TestPackage::Example(), true);
    const auto r = u.run();
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = ReadFile(TestRunLog());
    for (const std::string& line :
         {std::string("gestartet (unbeaufsichtigt), Benutzer "), std::string(", Prozess "), std::string(", Rechner "),
          std::string("Einstellungen: ") + u.package->path("rvimport.conf"),
          "Verbunden mit " + TestServer::get().host + ":" + u.db.file(),
          std::string("Datenversion 80 (Paket ab 80), Ausgabe P, anstehende Versionen: 81, 82, 83"),
          std::string("TEILE.TXT (Version 82, Datei-Id 20): ab Zeile 1, 950 Zeilen, 1 Commits"),
          std::string("update.sql: 2 Anweisungen ausgeführt"), std::string("Ende: isFinished")})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    const std::string secret = "Geheim-7f3a9c";
    u.package->writePrivate("wrong.conf",
                            "[Login]\nUserName=" + TestServer::get().user + "\nPassword=" + secret + "\n");
    auto args = u.args();
    args.back() = u.package->path("wrong.conf");
    args.insert(args.end(), {"--log", u.package->path("other/run.log")});
    const auto refused = RunProgram(args);
    EXPECT_EQ(refused.status, 3) << refused.output;
    EXPECT_EQ(refused.output.find(secret), std::string::npos) << refused.output;
    const std::string otherLog = ReadFile(u.package->path("other/run.log"));
    EXPECT_NE(otherLog.find("Fehler: "), std::string::npos) << otherLog;
    EXPECT_EQ(otherLog.find(secret), std::string::npos) << otherLog;
}

// A statement that runs for a minute: SIGTERM stops it through the engine within seconds; the
// version stays undone, and the next run resumes at that statement and finishes.
TEST(TerminationSignal, StopsALongStatementAndTheNextRunResumes)
{
    const std::string script = "UPDATE HERSTELLER SET BEZEICHNUNG = 'Vorher' WHERE HERST_ID = 1;\n"
                               "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE N INTEGER; BEGIN\n"
                               "  SELECT CAST(CFG_VALUE AS INTEGER) FROM SYS_CONFIG WHERE CFG_ID = 999 INTO :N;\n"
                               "  WHILE (I < N) DO I = I + 1;\n"
                               "END;\n";
    for (const bool onServer : {false, true}) {
        SCOPED_TRACE(onServer ? "server" : "local");
        Unattended u(TestPackage::Example(), onServer);
        u.package->write("DV83/update.sql", script);
        u.db.setConfig(999, "2000000000"); // a minute and more
        std::chrono::steady_clock::time_point signalled{};
        const auto r = u.run([&](int pid, const std::string& output) {
            if (signalled == std::chrono::steady_clock::time_point{}
                && output.find("Import der Version 83") != std::string::npos) {
                std::this_thread::sleep_for(std::chrono::milliseconds(800)); // into the loop
                ::kill(pid, SIGTERM);
                signalled = std::chrono::steady_clock::now();
            }
        });
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
        EXPECT_EQ(r.status, 9) << r.output;
        EXPECT_EQ(u.dataVersion(), 82);
        // The stopped statement is not done (a slow machine may still be before it: then neither is).
        EXPECT_LE(
            u.db.scalar("select coalesce(max(records_write), 0) from import_log where version = 83 and file_id = -1"),
            1);

        u.db.setConfig(999, "10");
        const auto resumed = u.run();
        EXPECT_EQ(resumed.status, 0) << resumed.output;
        EXPECT_EQ(u.dataVersion(), 83);
        EXPECT_EQ(u.db.scalar("select records_write from import_log where version = 83 and file_id = -1"), 2);
    }
}

// `rvimport --unattended ... | head -1`: the reader goes away after the first line. The run ends
// as cancelled, committed and logged, instead of dying on SIGPIPE in the middle of a file.
TEST(TerminationSignal, AClosedOutputEndsTheRunAsACancel)
{
    Unattended u(TestPackage::Manufacturers(300000));
    std::string command = "set -o pipefail; '" + std::string(RV_PROGRAM) + "'";
    for (const std::string& a : u.args())
        command += " '" + a + "'";
    command += " | head -1 >/dev/null";
    const auto r = RunProgramFile("/bin/bash", {"-c", command});
    EXPECT_EQ(r.status, 9) << r.output;
    const int64_t done = u.db.scalar("select coalesce(max(records_write), 0) from import_log where version = 90");
    // A cancel commits the lines done and logs a few lines fewer, which the next run loads again.
    const int64_t rows = u.db.scalar("select count(*) from hersteller");
    EXPECT_GE(rows, done);
    EXPECT_LE(rows - done, 5);
    EXPECT_LT(rows, 300000) << "the run stopped";
    EXPECT_NE(ReadFile(TestRunLog()).find("Ende: isCancelled"), std::string::npos);
}

TEST(RunLog, KeptSmallByMovingABigFileAside)
{
    TempDir dir;
    const std::string file = dir.file("logs/run.log");
    dir.write("logs/run.log", std::string(RunLog::kRotateBytes + 1, 'x'));
    Unattended u(TestPackage::Manufacturers(10));
    auto args = u.args();
    args.insert(args.end(), {"--log", file});
    const auto r = RunProgram(args);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(std::filesystem::file_size(file + ".1"), RunLog::kRotateBytes + 1);
    const std::string log = ReadFile(file);
    EXPECT_LT(log.size(), 10000u);
    EXPECT_NE(log.find("Ende: isFinished"), std::string::npos) << log;
    EXPECT_NE(r.output.find("Protokoll: " + file), std::string::npos) << r.output;
}

} // namespace
} // namespace rv
