/*
 * Runs whole updates through the wizard on a real test database and checks how they end: the final
 * state, the page texts, the rows loaded, the import log and the stored data version. A test
 * builds a package of index and data files, seeds the database, opens the update page and presses
 * Finish; the run then works inside that call, so assertions after it see the finished result.
 * What must happen in the middle of a run is hooked in beforehand with atLine. The log count and
 * the data version are what a later run starts from, so they are checked after failures and
 * cancels too.
 */
#include "WizardHarness.h"
#include "support/ResourceStrings.h"
#include "db/IBErrors.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

using namespace test;

// Starts the wizard on a database at data version 80 (edition P) and presses Finish.
struct UpdateRun {
    // The wizard is built on the package and the database, so it is declared last: members are
    // destroyed in reverse order, and it goes before the two it uses.
    std::unique_ptr<TestPackage> package;
    TestDatabase db;
    std::unique_ptr<Wizard> w;

    // The edition names the section of a version's index file whose groups are loaded, [P] or [L];
    // the data version decides which versions are still pending.
    explicit UpdateRun(std::unique_ptr<TestPackage> p, bool onServer = false, const std::string& edition = "P",
                       int dataVersion = 80)
        : package(std::move(p)), db(ConfigScheme::ConfigTable, onServer)
    {
        // Both settings are stored before the wizard exists, so it cannot see the database without
        // them.
        db.setConfig(10102, std::to_string(dataVersion));
        db.setConfig(10001, edition);
        w = std::make_unique<Wizard>(*package, &db);
    }
    // Opens the update page without starting the run, which leaves a test room to register atLine
    // hooks before it presses Finish itself. ASSERT_TRUE needs a function that returns void.
    void start() { ASSERT_TRUE(w->openUpdateInfo()); }
    void finish()
    {
        start();
        w->frm->FinishButtonClick();
    }
    int64_t count(const std::string& table) { return db.scalar("select count(*) from " + table); }
    // The count the log holds for one file of one version. It can differ from the rows in the
    // table: after a cancel it lies slightly below what was committed.
    int64_t logged(int version, int fileId)
    {
        return db.scalar("select records_write from import_log where version = " + std::to_string(version)
                         + " and file_id = " + std::to_string(fileId));
    }
    // The setting is stored as text, hence the cast.
    int64_t dataVersion()
    {
        return db.scalar("select cast(cfg_value as integer) from sys_config where cfg_id = 10102");
    }
};

// The parameter goes to UpdateRun as onServer: the same run must give the same result on the
// embedded engine (false) and over the server (true).
class ImportRunOnBoth : public ::testing::TestWithParam<bool> {};

TEST_P(ImportRunOnBoth, ThreeVersionsEndFinishedWithEverythingWritten)
{
    UpdateRun r(TestPackage::Example(), GetParam());
    // Rows for the reconciliation at the end of the run to work on: LAGER_REL row 11 starts with
    // ERSATZTEILNR 5 and must end with 7, and article 100 must show up in RECON_LOG.
    r.db.exec("insert into lager (lager_id, rel_id, schwackecode) values (1, 11, 'S1')");
    r.db.exec("insert into lager_rel (rel_id, mastercode, hptgrpnr, ersatzteilnr) values (11, 'A', 1, 5)");
    r.db.exec("insert into artikel (artikel_id, ersatzteilnr) values (100, 7)");
    r.finish();
    auto& w = *r.w;
    EXPECT_EQ(w.frm->State(), TImportState::isFinished) << StateName(w.frm->State());
    EXPECT_EQ(w.view.titles[Page::pgInfo], str::TitleFinished);
    EXPECT_EQ(w.view.texts["lblMsg"], str::MsgFinished);
    EXPECT_EQ(w.view.buttons[btnCancel], str::BtnClose);
    EXPECT_TRUE(w.view.visible["lblStartTime"]);
    // rfind with position 0 can match at the very start only, so a result of 0 means that the text
    // begins with this label; the time after it varies.
    EXPECT_EQ(w.view.texts["lblStartTime"].rfind("gestartet :", 0), 0u);
    EXPECT_EQ(w.view.texts["lblEndTime"].rfind("beendet   :", 0), 0u);
    EXPECT_TRUE(w.view.dbErrors.empty());

    EXPECT_EQ(r.count("hersteller"), 803);
    EXPECT_EQ(r.count("teile"), 950);
    // Compared in hundredths as an integer, 7.50 becoming 750, so that no rounding of a fractional
    // value enters the check.
    EXPECT_EQ(r.db.scalar("select cast(preis * 100 as integer) from teile where teile_id = 7"), 750);
    EXPECT_EQ(r.db.query("select bezeichnung from hersteller where herst_id = 1")[0][0].asString(), "Geaendert");
    EXPECT_EQ(r.db.query("select teilenr from teile where teile_id = 12")[0][0].asString(), "T-12");
    // Counts are kept per version and file id: file 10 has 5, 800 and 3 in the three versions.
    // They add up to 808, more than the 803 rows in the table, since log counts are lines and not
    // distinct manufacturers.
    EXPECT_EQ(r.logged(81, 10), 5);
    EXPECT_EQ(r.logged(82, 10), 800);
    EXPECT_EQ(r.logged(82, 20), 950);
    EXPECT_EQ(r.logged(82, 61), 3);
    EXPECT_EQ(r.logged(83, 10), 3);
    EXPECT_EQ(r.dataVersion(), 83);
    // The initialisation procedures after each version, the script of version 83.
    EXPECT_EQ(r.db.scalar("select count(*) from init_log where name = 'shop'"), 3);
    EXPECT_EQ(r.db.scalar("select count(*) from rdb$procedures where rdb$procedure_name = 'DV83_MARK'"), 1);
    // The parts map has file id 61: the reconciliation ran.
    EXPECT_NE(std::find(w.view.shownPages.begin(), w.view.shownPages.end(), Page::pgDBCheck), w.view.shownPages.end());
    EXPECT_EQ(r.db.scalar("select count(*) from recon_log where proc = 'U' and id = 11"), 1);
    EXPECT_EQ(r.db.scalar("select ersatzteilnr from lager_rel where rel_id = 11"), 7);
    EXPECT_EQ(r.db.scalar("select count(*) from recon_log where proc = 'R' and id = 100"), 1);
    EXPECT_EQ(w.view.progress["AllSteps"].back(), 100);
}

INSTANTIATE_TEST_SUITE_P(Protocols, ImportRunOnBoth, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

// For edition L the run loads no parts and never shows the reconciliation page, yet it still
// finishes and records the last version.
TEST(ImportRunStates, EditionLWithoutTheMapSkipsTheReconciliation)
{
    UpdateRun r(TestPackage::Example(), false, "L");
    r.finish();
    EXPECT_EQ(r.w->frm->State(), TImportState::isFinished);
    EXPECT_EQ(std::find(r.w->view.shownPages.begin(), r.w->view.shownPages.end(), Page::pgDBCheck),
              r.w->view.shownPages.end());
    EXPECT_EQ(r.count("teile"), 0);
    EXPECT_EQ(r.dataVersion(), 83);
}

TEST(ImportRunStates, MissingEditionSectionEndsInGroupFailed)
{
    auto p = TestPackage::Example();
    // Replaces the index of version 82 by one without a [P] section, while the database is edition
    // P. Version 81 is complete by then, so its five manufacturers and its data version stay.
    p->write("DV82/DV82.INI", "[L]\nCOUNT=1\n1=Stammdaten;GRP_STAMM;800\n");
    UpdateRun r(std::move(p));
    r.finish();
    EXPECT_EQ(r.w->frm->State(), TImportState::isGroupFailed);
    // The page's own text, then why.
    EXPECT_EQ(r.w->view.texts["lblMsg"].rfind(std::string(str::MsgGroupFailed) + "\n\nUrsache:\n", 0), 0u);
    EXPECT_NE(r.w->view.texts["lblMsg"].find("DV82/DV82.INI hat keine Gruppen im Abschnitt [P]"), std::string::npos);
    EXPECT_TRUE(r.w->view.boxes.empty());
    EXPECT_EQ(r.dataVersion(), 81);
    EXPECT_EQ(r.count("hersteller"), 5);
}

TEST(ImportRunStates, AFailingLineShowsTheDatabaseErrorAndEndsInGroupFailed)
{
    auto p = TestPackage::Example();
    p->write("DV82/HERST.TXT", ManufacturerLines(1, 10) + ManufacturerLines(-1, 1) + ManufacturerLines(11, 5));
    UpdateRun r(std::move(p));
    r.finish();
    auto& w = *r.w;
    EXPECT_EQ(w.frm->State(), TImportState::isGroupFailed);
    ASSERT_EQ(w.view.dbErrors.size(), 1u);
    EXPECT_FALSE(w.view.dbErrors[0].errorMessage.empty());
    EXPECT_EQ(r.dataVersion(), 81);
    // Nothing of the failed file was committed; closing rolls the open transaction back.
    w.frm->CloseRequest();
    EXPECT_TRUE(w.view.windowClosed);
    EXPECT_EQ(r.count("hersteller"), 5);
    // With no log entry for version 82, a later run would begin the file at its first line, which
    // fits the rollback of the ten good lines.
    EXPECT_EQ(r.db.scalar("select count(*) from import_log where version = 82"), 0);
}

TEST(ImportRunStates, AFailingScriptKeepsWhatRanAndRecordsTheVersion)
{
    auto p = TestPackage::Example();
    p->write("DV81/update.sql",
             "INSERT INTO INIT_LOG (SEQ, NAME) VALUES (1001, 'one');\n"
             "INSERT INTO INIT_LOG (SEQ, NAME) VALUES (1002, 'two');\n"
             "INSERT INTO NO_SUCH_TABLE VALUES (1);\n"
             "INSERT INTO INIT_LOG (SEQ, NAME) VALUES (1004, 'four');\n");
    UpdateRun r(std::move(p));
    r.finish();
    EXPECT_EQ(r.w->frm->State(), TImportState::isScriptFailed);
    EXPECT_EQ(r.w->view.texts["lblMsg"].rfind(std::string(str::MsgScriptFailed) + "\n\nUrsache:\n", 0), 0u);
    EXPECT_NE(
        r.w->view.texts["lblMsg"].find("update.sql, Anweisung 3 (Zeile 3): INSERT INTO NO_SUCH_TABLE VALUES (1)\n"),
        std::string::npos)
        << r.w->view.texts["lblMsg"];
    EXPECT_TRUE(r.w->view.dbErrors.empty());
    EXPECT_TRUE(r.w->view.boxes.empty());
    EXPECT_EQ(r.db.scalar("select count(*) from init_log where seq in (1001, 1002)"), 2);
    EXPECT_EQ(r.db.scalar("select count(*) from init_log where seq = 1004"), 0);
    // One entry means that the initialisation ran for version 81 despite the failed script, and
    // that versions 82 and 83 were not started.
    EXPECT_EQ(r.db.scalar("select count(*) from init_log where name = 'shop'"), 1); // still run
    EXPECT_EQ(r.dataVersion(), 81);
}

TEST(ImportRunStates, Version95RunsItsScriptOnlyWithTheMappingTable)
{
    for (bool withTable : {true, false}) {
        auto p = std::make_unique<TestPackage>();
        p->write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=95;Fuenfundneunzig;V95\\;V95.INI\n");
        // The group NONE has no section of its own, so the version loads no file and the script is
        // its only visible effect.
        p->write("V95/V95.INI", "[P]\nCOUNT=1\n1=Leer;NONE;0\n");
        p->write("V95/update.sql", "INSERT INTO INIT_LOG (SEQ, NAME) VALUES (9501, 'script');");
        UpdateRun r(std::move(p));
        if (!withTable)
            r.db.exec("DROP TABLE EBAY_PART_MAPPING");
        r.finish();
        EXPECT_EQ(r.w->frm->State(), TImportState::isFinished);
        // Without the table the script is left out silently: the run still finishes and version 95
        // is recorded in both cases.
        EXPECT_EQ(r.db.scalar("select count(*) from init_log where seq = 9501"), withTable ? 1 : 0);
        EXPECT_EQ(r.dataVersion(), 95);
    }
}

TEST(ImportRunStates, MissingFileWithHighIdStillMarksTheReconciliation)
{
    auto p = std::make_unique<TestPackage>();
    p->write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;Neunzig;V90\\;V90.INI\n");
    // MISSING.TXT is not written to the package. The listed id 75 alone is enough to bring up the
    // reconciliation page, though no line is loaded.
    p->write("V90/V90.INI", "[P]\nCOUNT=1\n1=Teile;G;0\n[G]\nCOUNT=1\n1=75;Fehlt;MISSING.TXT;INS_TEILENR;F\n");
    UpdateRun r(std::move(p));
    r.finish();
    EXPECT_EQ(r.w->frm->State(), TImportState::isFinished);
    EXPECT_NE(std::find(r.w->view.shownPages.begin(), r.w->view.shownPages.end(), Page::pgDBCheck),
              r.w->view.shownPages.end());
}

// One file id twice in a version would make the second file resume at the first one's count: the
// version fails before any of its files is loaded, naming both entries. A listed file that is not
// there is skipped, with a warning.
TEST(ImportRunStates, AFileIdTwiceFailsTheVersionAndAMissingFileIsAWarning)
{
    auto p = TestPackage::Manufacturers(20);
    // The two entries name different files and share the id 10; the second file is really there,
    // so the failure comes from the id and not from a missing file.
    p->write("V90/V90.INI",
             "[P]\nCOUNT=1\n1=Hersteller;G;40\n"
             "[G]\nCOUNT=2\n1=10;Hersteller;HERST.TXT;INS_HERSTELLER;F\n2=10;Mehr;MEHR.TXT;INS_HERSTELLER;F\n"
             "[F]\nCOUNT=2\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n");
    p->write("V90/MEHR.TXT", ManufacturerLines(21, 20));
    UpdateRun twice(std::move(p));
    twice.finish();
    EXPECT_EQ(twice.w->frm->State(), TImportState::isGroupFailed);
    EXPECT_NE(twice.w->view.texts["lblMsg"].find("die Datei-Nr. 10 steht zweimal in dieser Version "
                                                 "(\"10;Hersteller;HERST.TXT;INS_HERSTELLER;F\" und "
                                                 "\"10;Mehr;MEHR.TXT;INS_HERSTELLER;F\")"),
              std::string::npos)
        << twice.w->view.texts["lblMsg"];
    EXPECT_EQ(twice.count("hersteller"), 0);
    EXPECT_EQ(twice.dataVersion(), 80);

    auto missing = TestPackage::Manufacturers(20);
    // Here the ids differ and FEHLT.TXT is never written, so the first file loads its 20 lines and
    // the second gives the one warning.
    missing->write("V90/V90.INI",
                   "[P]\nCOUNT=1\n1=Hersteller;G;20\n"
                   "[G]\nCOUNT=2\n1=10;Hersteller;HERST.TXT;INS_HERSTELLER;F\n2=11;Fehlt;FEHLT.TXT;INS_HERSTELLER;F\n"
                   "[F]\nCOUNT=2\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n");
    UpdateRun skipped(std::move(missing));
    skipped.finish();
    EXPECT_EQ(skipped.w->frm->State(), TImportState::isFinished);
    ASSERT_EQ(skipped.w->view.warnings.size(), 1u);
    EXPECT_NE(skipped.w->view.warnings[0].find("FEHLT.TXT (Version 90) fehlt; sie wird übersprungen"),
              std::string::npos)
        << skipped.w->view.warnings[0];
    EXPECT_EQ(skipped.count("hersteller"), 20);
}

// A fresh file of 20000 lines (progress step 1000), cancelled at the progress point after line 3000.
TEST(ImportRunStates, CancelAtAProgressPointCommitsAndLogsFiveLinesBack)
{
    UpdateRun r(TestPackage::Manufacturers(20000));
    r.start();
    auto& w = *r.w;
    // The hook must be set before Finish, because the click returns only after the run has ended.
    w.atLine(3000, [&] { w.frm->CloseRequest(); }); // answered Yes
    w.frm->FinishButtonClick();
    EXPECT_EQ(w.frm->State(), TImportState::isCancelled);
    EXPECT_EQ(w.view.titles[Page::pgInfo], str::TitleCancelled);
    EXPECT_EQ(w.view.boxes.at(0).text, str::CancelQuestion);
    EXPECT_FALSE(w.view.windowClosed);
    EXPECT_EQ(r.count("hersteller"), 3000);
    EXPECT_EQ(r.logged(90, 10), 2996);
    EXPECT_EQ(r.dataVersion(),
              0 + r.db.scalar("select cast(cfg_value as integer) from sys_config where cfg_id = 10102"));
    EXPECT_EQ(r.db.scalar("select cast(cfg_value as integer) from sys_config where cfg_id = 10102"), 80);
    // The first request only cancelled the run and left the window on its final page; this one,
    // with no run at work, closes it.
    w.frm->CloseRequest();
    EXPECT_TRUE(w.view.windowClosed);
    w.frm.reset();

    // The next run resumes at line 2996 and finishes the file.
    Wizard again(*r.package, &r.db);
    ASSERT_TRUE(again.openUpdateInfo());
    again.frm->FinishButtonClick();
    EXPECT_EQ(again.frm->State(), TImportState::isFinished);
    EXPECT_EQ(r.count("hersteller"), 20000);
    EXPECT_EQ(r.logged(90, 10), 20000);
    // The counter starts at the logged 2996 and grows by 17005, which gives 20001, one more than
    // the lines in the file.
    EXPECT_EQ(again.frm->Subsystems().session.RecDone(), 2996 + (20000 - 2996 + 1));
}

// A termination signal: the run stops at its next progress point as after a Yes, without the
// question, and the window closes once the run has returned; outside a run it closes at once.
TEST(ImportRunStates, AnEndRequestCancelsWithoutAskingAndClosesAfterTheRun)
{
    UpdateRun r(TestPackage::Manufacturers(20000));
    r.start();
    auto& w = *r.w;
    bool closedDuringRun = false;
    w.atLine(3000, [&] {
        w.frm->EndRequest();
        // Both facts are taken inside the hook, since the connection is gone once the run has
        // returned and could not be checked afterwards.
        closedDuringRun = w.frm->Subsystems().session.Database().Connected() && w.view.windowClosed;
    });
    w.frm->FinishButtonClick();
    EXPECT_TRUE(closedDuringRun); // the window goes at once, the database stays open for the run
    EXPECT_EQ(w.frm->State(), TImportState::isCancelled);
    EXPECT_TRUE(w.view.boxes.empty());
    EXPECT_FALSE(w.frm->Subsystems().session.Database().Connected());
    EXPECT_EQ(r.count("hersteller"), 3000);
    EXPECT_EQ(r.logged(90, 10), 2996);
    w.frm.reset();

    // A second wizard that has not pressed Finish: with no run to wait for, the request closes the
    // window and the database at once, again without a question.
    Wizard idle(*r.package, &r.db);
    ASSERT_TRUE(idle.openUpdateInfo());
    idle.frm->EndRequest();
    EXPECT_TRUE(idle.view.windowClosed);
    EXPECT_FALSE(idle.frm->Subsystems().session.Database().Connected());
    EXPECT_TRUE(idle.view.boxes.empty());
}

TEST(ImportRunStates, ALoggedCountResumesOrSkipsTheFile)
{
    // The logged count is the lines committed: the file goes on after them, none twice.
    for (const auto& [logged, expectedRows] :
         std::vector<std::pair<int, int>>{{100, 100}, {200, 0}, {250, 0}, {0, 200}, {-3, 200}}) {
        auto p = std::make_unique<TestPackage>();
        p->write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;N;V90\\;V90.INI\n");
        // LOG_ROW leaves a row in CALL_LOG for a line it is called with, so a line sent twice
        // would raise the count. NUM takes the first six columns, the manufacturer id, which here
        // equals the line number.
        p->write("V90/V90.INI",
                 "[P]\nCOUNT=1\n1=G;G;200\n[G]\nCOUNT=1\n1=10;H;DATA.TXT;LOG_ROW;F\n"
                 "[F]\nCOUNT=1\n1=NUM;1;6;2\n");
        p->write("V90/DATA.TXT", ManufacturerLines(1, 200));
        UpdateRun r(std::move(p));
        // For 0 no row is inserted, so this case is a file the log does not know. A count of -3 is
        // stored, and the file is still loaded from its first line.
        if (logged != 0)
            r.db.exec("insert into import_log values (90, 10, " + std::to_string(logged) + ")");
        r.finish();
        EXPECT_EQ(r.w->frm->State(), TImportState::isFinished);
        EXPECT_EQ(r.count("call_log"), expectedRows) << "logged " << logged;
        if (expectedRows == 100) {
            // With 100 logged, the first line sent is 101.
            EXPECT_EQ(r.db.scalar("select min(num) from call_log"), 101);
        }
        // A skipped file keeps its entry, even 250 for a file of 200 lines; a loaded one ends at
        // 200.
        EXPECT_EQ(r.logged(90, 10), logged >= 200 ? logged : 200);
    }
}

} // namespace
} // namespace rv

namespace rv {
namespace {

using namespace test;

// A second close request arrives while the cancelled run is still on the call stack. The window
// may go at once, but the database has to stay connected until the run has committed its lines and
// written its log count.
TEST(ImportRunStates, ClosingAgainWhileTheCancelledRunUnwinds)
{
    const auto p = TestPackage::Manufacturers(20000);
    UpdateSetup setup(*p);
    auto& [db, w] = setup;
    ASSERT_TRUE(w.openUpdateInfo());
    bool connectedWhenClosed = false;
    w.atLine(3000, [&] {
        w.frm->CloseRequest(); // Yes: cancelled
        w.frm->CloseRequest(); // closed again at once, while the run still unwinds below
        // Recorded here because the connection is closed by the time Finish returns.
        connectedWhenClosed = w.frm->Subsystems().session.Database().Connected();
    });
    w.frm->FinishButtonClick();
    EXPECT_TRUE(w.view.windowClosed);
    EXPECT_TRUE(connectedWhenClosed); // the database was not closed under the running work
    EXPECT_TRUE(w.frm->RunState().Closed());
    EXPECT_FALSE(w.frm->Subsystems().session.Database().Connected());
    // The run guard keeps a row of its own in IMPORT_LOG under a negative file id; the condition
    // leaves it out, so the query reads the data file's count.
    EXPECT_EQ(db.scalar("select records_write from import_log where file_id >= 0"), 2996);
}

} // namespace
} // namespace rv
