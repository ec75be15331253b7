// The cancel and close handshake of the window with its worker: questions, keys, the close box and the
// end of the program while a run works.
#include "app/qt/WindowDriver.h"

namespace rv {
namespace {

using namespace test;

// The window answers while a large file loads: Escape, then No: the run goes on; the close box,
// then Yes: the run stops at its next line, commits what it did and ends as cancelled.
TEST(Window, CancelQuestionDuringARun)
{
    PackageRun run(TestPackage::Manufacturers(300000));
    ASSERT_TRUE(run.openUpdateInfo());
    auto& w = run.w;
    QTest::mouseClick(w.button(btnFinish), Qt::LeftButton); // returns at once: the run works beside the window
    ASSERT_TRUE(waitUntil([&] { return barValue(w, "SingleStep") >= 9; }));
    std::vector<QString> questions;
    {
        // The question does not wait for the run's next progress point: the bar has moved by at
        // most the one step that may have been on its way when the key was pressed.
        const int atKey = barValue(w, "SingleStep");
        int whenAsked = -1;
        QTimer::singleShot(0, [&] { whenAsked = QApplication::activeModalWidget() ? barValue(w, "SingleStep") : -1; });
        ModalAnswer no(QMessageBox::No);
        QTest::keyClick(&w.window, Qt::Key_Escape);
        questions.insert(questions.end(), no.texts.begin(), no.texts.end());
        ASSERT_EQ(no.defaults.size(), 1u);
        EXPECT_EQ(no.defaults[0].toStdString(), str::BtnNo); // a reflexive Enter goes on
        EXPECT_GE(whenAsked, atKey);
        EXPECT_LE(whenAsked - atKey, 9);
    }
    EXPECT_EQ(w.frm->State(), TImportState::isImporting);
    EXPECT_EQ(w.button(btnCancel)->text().toStdString(), str::BtnCancel);
    const int before = barValue(w, "SingleStep");
    ASSERT_TRUE(waitUntil([&] { return barValue(w, "SingleStep") > before; })); // it went on
    {
        ModalAnswer yes(QMessageBox::Yes);
        w.window.close();
        questions.insert(questions.end(), yes.texts.begin(), yes.texts.end());
    }
    w.waitForRun();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].toStdString(), str::CancelQuestion);
    EXPECT_EQ(w.frm->State(), TImportState::isCancelled);
    EXPECT_EQ(w.window.shownPage(), Page::pgInfo);
    EXPECT_EQ(w.text("lblMsg").toStdString(), str::MsgCancelled);
    EXPECT_FALSE(w.control("lblStartTime")->isVisible());
    EXPECT_EQ(w.window.focusWidget(), w.button(btnCancel)); // the last page's button
    EXPECT_TRUE(w.window.isVisible()); // stays open until closed again
    const auto done = run.db.scalar("select count(*) from hersteller");
    EXPECT_GT(done, 0);
    EXPECT_LT(done, 300000);
    EXPECT_EQ(run.db.scalar("select records_write from import_log where file_id >= 0"), done - 4);
    w.window.close();
    EXPECT_FALSE(w.window.isVisible());
}

// Escape or the close box a moment after Finish, before or while the worker begins the run: the
// window asks (or, when the run has ended already, closes), a Yes cancels the run in order, the
// database is never closed under the worker, and the next unattended run brings the database to
// what a run that was never interrupted makes of it.
TEST(Window, EscapeOrTheCloseBoxRightAfterFinish)
{
    const std::vector<std::string> tables{"HERSTELLER", "TEILE", "TEILE_MAP"};
    auto unattended = [](const TestPackage& package, const TestDatabase& db) {
        return RunProgram({"--unattended", "--confirm-backup", "--confirm-no-users", "--package", package.folder(),
                           "--database", db.file()});
    };
    std::string whole;
    {
        PackageRun reference(TestPackage::Example());
        ASSERT_EQ(unattended(*reference.package, reference.db).status, 0);
        whole = reference.db.dump(tables);
    }
    std::mt19937 random(4711);
    for (int round = 0; round < 20; ++round) {
        // Every fourth round at once, with no event between the click and the key.
        const int delayMs = round % 4 == 0 ? 0 : std::uniform_int_distribution<int>(1, 50)(random);
        const bool closeBox = round % 2 == 1;
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(delayMs) + " ms, "
                     + (closeBox ? "close box" : "Escape"));
        PackageRun run(TestPackage::Example());
        ASSERT_TRUE(run.openUpdateInfo());
        auto& w = run.w;
        QTest::mouseClick(w.button(btnFinish), Qt::LeftButton);
        if (delayMs > 0)
            QTest::qWait(delayMs);
        const TImportState atKey = w.frm->State();
        const bool endedBefore
            = atKey != TImportState::isIntro && atKey != TImportState::isImporting && atKey != TImportState::isDbCheck;
        ModalAnswer yes(QMessageBox::Yes);
        if (closeBox)
            w.window.close();
        else
            QTest::keyClick(&w.window, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !w.window.workerRunning(); }));
        w.idle();
        const TImportState end = w.frm->State();
        if (!yes.texts.empty()) {
            EXPECT_EQ(yes.texts[0].toStdString(), str::CancelQuestion);
            EXPECT_TRUE(end == TImportState::isCancelled || end == TImportState::isFinished) << StateName(end);
        } else {
            // No question only for a run that had ended before the key came.
            EXPECT_TRUE(endedBefore) << StateName(atKey);
        }
        EXPECT_NE(end, TImportState::isFailed) << w.text("lblMsg").toStdString();
        if (w.window.isVisible())
            w.window.close();
        w.idle();
        EXPECT_TRUE(w.frm->RunState().Closed());
        EXPECT_FALSE(w.frm->Subsystems().session.Database().Connected());
        const ProgramResult next = unattended(*run.package, run.db);
        EXPECT_EQ(next.status, 0) << next.output;
        EXPECT_EQ(run.db.dump(tables), whole);
    }
}

// A termination signal while the cancel question is open: the question goes, the window closes at
// once, the run stops at its next line and the database is closed when the run has returned.
TEST(Window, EndingTheProgramDuringTheCancelQuestion)
{
    PackageRun run(TestPackage::Manufacturers(300000));
    ASSERT_TRUE(run.openUpdateInfo());
    auto& w = run.w;
    QTest::mouseClick(w.button(btnFinish), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return barValue(w, "SingleStep") >= 9; }));
    bool questionOpen = false;
    QTimer::singleShot(50, [&] {
        questionOpen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        w.window.endProgram();
    });
    QTest::keyClick(&w.window, Qt::Key_Escape); // the question, until the end request answers it
    EXPECT_TRUE(questionOpen);
    EXPECT_FALSE(w.window.isVisible());
    w.waitForRun();
    EXPECT_EQ(w.frm->State(), TImportState::isCancelled);
    EXPECT_TRUE(w.frm->RunState().Closed());
    EXPECT_FALSE(w.frm->Subsystems().session.Database().Connected());
    const auto done = run.db.scalar("select count(*) from hersteller");
    EXPECT_GT(done, 0);
    EXPECT_EQ(run.db.scalar("select records_write from import_log where file_id >= 0"), done - 4);
}

// A question of the run and a cancel at once: the bad-field question is open when the program is
// asked to end. The question goes, counts as Cancel, the line is not done, and the run ends as
// cancelled; no second box opens and nothing waits on anything.
TEST(Window, ABadFieldQuestionAndAnEndRequestAtOnce)
{
    auto package = TestPackage::Manufacturers(3000);
    package->write("V90/HERST.TXT", ManufacturerLines(1, 1499) + "  .5.5Kaputt\n" + ManufacturerLines(1501, 1500));
    PackageRun run(std::move(package));
    ASSERT_TRUE(run.openUpdateInfo());
    auto& w = run.w;
    QTest::mouseClick(w.button(btnFinish), Qt::LeftButton);
    QString asked;
    QTimer poll; // runs inside the question's own event loop
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && asked.isEmpty()) {
            asked = box->text();
            w.window.endProgram(); // the termination signal while the question is open
        }
    });
    poll.start();
    ASSERT_TRUE(waitUntil([&] { return !w.window.workerRunning(); }));
    poll.stop();
    w.idle();
    EXPECT_TRUE(asked.contains("Kaputt")) << asked.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(w.frm->State(), TImportState::isCancelled);
    EXPECT_FALSE(w.window.isVisible());
    const auto done = run.db.scalar("select count(*) from hersteller");
    EXPECT_EQ(done, 1499);
    // The next run goes on a few lines before the unanswered line, which it loads again.
    const auto resumesAfter = run.db.scalar("select records_write from import_log where file_id >= 0");
    EXPECT_LT(resumesAfter, 1500);
    EXPECT_GE(resumesAfter, 1495);
}

// A server that does not answer: the window shows at once and answers while the worker connects;
// a close asked meanwhile is done once the connect has given up.
TEST(Window, TheWindowAnswersWhileTheServerDoesNot)
{
    auto package = TestPackage::Example();
    Forwarder silent;
    silent.set(Forwarder::Mode::Silent);
    WizardSettings settings;
    settings.ConnectTimeout = 2;
    settings.UserName = TestServer::get().user;
    settings.Password = TestServer::get().password;
    Window w(*package, nullptr, settings);
    w.frm->SetConnectionChoice(ConnectionTarget::Remote(silent.server(), "/tmp/nowhere.fdb"));
    std::optional<StartOutcome> outcome;
    ModalAnswer answer(QMessageBox::Ok); // the connect's error
    w.window.startUp([&](StartOutcome o) { outcome = o; });
    EXPECT_TRUE(waitUntil([&] { return w.window.isVisible(); })); // with its first page
    int ticksWhileConnecting = 0; // the window's timers run while the worker waits for the server
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { ticksWhileConnecting += Attaching(w.frm->Subsystems().session.Database()); });
    tick.start();
    ASSERT_TRUE(waitUntil([&] { return Attaching(w.frm->Subsystems().session.Database()); }));
    QTest::keyClick(&w.window, Qt::Key_Escape);
    EXPECT_TRUE(w.window.isVisible()); // the database is closed once the connect has returned
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value() && !w.window.workerRunning(); }));
    w.idle();
    EXPECT_GT(ticksWhileConnecting, 3);
    EXPECT_EQ(*outcome, StartOutcome::NoConnection);
    EXPECT_TRUE(w.frm->RunState().Closed());
    EXPECT_FALSE(w.window.isVisible());
}

// A statement that runs for seconds inside the engine (one of update.sql, a procedure of the
// stock-link reconciliation): the question is asked while the engine still runs it, Yes stops it
// there, the run ends as cancelled, and the next run executes it again and finishes.
TEST(Window, CancelDuringALongStatementStopsItInTheEngine)
{
    const std::string slow = "DECLARE SLOW_LOOP TIMESTAMP; BEGIN SLOW_LOOP = CAST('NOW' AS TIMESTAMP); "
                             "WHILE (CAST('NOW' AS TIMESTAMP) < SLOW_LOOP + 4.0 / 86400) DO BEGIN END "
                             "INSERT INTO SLOW_DONE VALUES (1); ";
    struct Case {
        const char* what;
        std::function<void(TestPackage&, const TestDatabase&)> setUp;
    };
    const std::vector<Case> cases = {
        {"a statement of update.sql",
         [&](TestPackage& p, const TestDatabase&) {
             p.write("DV83/update.sql", "SET TERM ^ ;\nEXECUTE BLOCK AS " + slow + "END^\nSET TERM ; ^\n");
         }},
        {"a procedure of the reconciliation",
         [&](TestPackage&, const TestDatabase& db) {
             db.exec("INSERT INTO LAGER (LAGER_ID, REL_ID, SCHWACKECODE) VALUES (1, 1, 'X')");
             db.exec("INSERT INTO LAGER_REL (REL_ID, MASTERCODE, HPTGRPNR, ERSATZTEILNR) VALUES (1, 'M1', 1, 1)");
             db.exec(
                 "ALTER PROCEDURE UPDATE_LAGER_REL_ERSATZTEILNR (SCHWACKECODE VARCHAR(20), MASTERCODE VARCHAR(7), "
                 "HPTGRPNR INTEGER, REL_ID INTEGER) AS "
                 + slow
                 + "INSERT INTO LAGER_REL_TEMP (REL_ID, MASTERCODE, OLD_ERSATZTEILNR, NEW_ERSATZTEILNR, MAX_ANZAHL, "
                   "IST_ANZAHL) VALUES (:REL_ID, :MASTERCODE, 1, 1, 1, 1); END");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageRun run(TestPackage::Example());
        run.db.exec("CREATE TABLE SLOW_DONE (N INTEGER)");
        run.db.exec("GRANT ALL ON SLOW_DONE TO PUBLIC");
        c.setUp(*run.package, run.db);
        ASSERT_TRUE(run.openUpdateInfo());
        auto& w = run.w;
        auto statementRuns = [&] {
            return run.db.scalar("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                 "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND (MON$SQL_TEXT CONTAINING 'SLOW_LOOP' "
                                 "OR MON$SQL_TEXT CONTAINING 'UPDATE_LAGER_REL_ERSATZTEILNR')")
                > 0;
        };
        QTest::mouseClick(w.button(btnFinish), Qt::LeftButton);
        ASSERT_TRUE(waitUntil(statementRuns));
        bool askedWhileItRuns = false;
        {
            ModalAnswer yes(QMessageBox::Yes);
            QTimer::singleShot(0, [&] { askedWhileItRuns = QApplication::activeModalWidget() && statementRuns(); });
            QTest::keyClick(&w.window, Qt::Key_Escape);
            ASSERT_EQ(yes.texts.size(), 1u);
        }
        EXPECT_TRUE(askedWhileItRuns);
        w.waitForRun();
        EXPECT_EQ(w.frm->State(), TImportState::isCancelled);
        EXPECT_EQ(run.db.scalar("SELECT COUNT(*) FROM SLOW_DONE"), 0);
        EXPECT_EQ(w.window.focusWidget(), w.button(btnCancel));
        w.window.close();

        Window again(*run.package, &run.db);
        ASSERT_TRUE(again.start());
        again.confirmIntro();
        again.click(btnFinish);
        EXPECT_EQ(again.frm->State(), TImportState::isFinished);
        EXPECT_EQ(run.db.scalar("SELECT COUNT(*) FROM SLOW_DONE"), 1);
    }
}


// A key as a person presses it: to the widget that has the focus, which hands it on to the window.
void pressEscape(Window& w)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &w.window, Qt::Key_Escape);
}

// Escape a moment after Finish, while Finish takes the guard and reads the versions again: the key
// is never lost. The question is asked every time, and its Yes cancels the run.
TEST(Window, EscapeAMomentAfterFinishIsAskedEveryTime)
{
    for (const int delayMs : {0, 10, 20, 40}) {
        SCOPED_TRACE(std::to_string(delayMs) + " ms");
        LargeRun run;
        ASSERT_TRUE(run.openUpdateInfo());
        auto& w = run.w;
        ModalAnswer yes(QMessageBox::Yes);
        QTest::mouseClick(w.button(btnFinish), Qt::LeftButton);
        if (delayMs > 0)
            QTest::qWait(delayMs);
        pressEscape(w);
        ASSERT_TRUE(waitUntil([&] { return !w.window.workerRunning(); }));
        w.idle();
        ASSERT_EQ(yes.texts.size(), 1u);
        EXPECT_EQ(yes.texts[0].toStdString(), str::CancelQuestion);
        EXPECT_EQ(w.frm->State(), TImportState::isCancelled);
        EXPECT_LT(run.db.scalar("select count(*) from hersteller"), 20000);
    }
}

// Escape again and again during a long data file, each question answered Nein: every Escape asks,
// and the run goes on after each answer.
TEST(Window, EveryEscapeAsksAgainAfterNein)
{
    PackageRun run(TestPackage::Manufacturers(300000));
    ASSERT_TRUE(run.openUpdateInfo());
    auto& w = run.w;
    QTest::mouseClick(w.button(btnFinish), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return barValue(w, "SingleStep") >= 2; }));
    int asked = 0;
    for (int escape = 0; escape < 5; ++escape) {
        SCOPED_TRACE("Escape " + std::to_string(escape + 1));
        ModalAnswer no(QMessageBox::No);
        pressEscape(w);
        ASSERT_TRUE(waitUntil([&] { return !no.texts.empty() || !w.window.workerRunning(); }));
        asked += static_cast<int>(no.texts.size());
        ASSERT_EQ(no.texts.size(), 1u);
        EXPECT_EQ(w.frm->State(), TImportState::isImporting);
        const int before = barValue(w, "SingleStep");
        ASSERT_TRUE(waitUntil([&] { return barValue(w, "SingleStep") > before; })); // it went on
    }
    EXPECT_EQ(asked, 5);
    ModalAnswer yes(QMessageBox::Yes);
    pressEscape(w);
    w.waitForRun();
    EXPECT_EQ(w.frm->State(), TImportState::isCancelled);
}

// Yes while a statement runs for seconds in the engine: the run ends as cancelled, and closing the
// window then writes the log's end line at once.
TEST(Window, CloseAfterYesDuringALongStatementWritesTheEndAtOnce)
{
    TempDir place("rvlog");
    std::filesystem::permissions(place.path(), std::filesystem::perms::owner_all);
    const std::string log = place.file("window.log");
    PackageRun run(TestPackage::Example());
    run.package->write("DV83/update.sql",
                       "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE SLOW_LOOP TIMESTAMP; BEGIN SLOW_LOOP = "
                       "CAST('NOW' AS TIMESTAMP); WHILE (CAST('NOW' AS TIMESTAMP) < SLOW_LOOP + 20.0 / 86400) DO "
                       "BEGIN END END^\nSET TERM ; ^\n");
    run.w.frm->Log().OpenFor(log, stderr, RunKind::Window);
    ASSERT_TRUE(run.openUpdateInfo());
    auto& w = run.w;
    auto statementRuns = [&] {
        return run.db.scalar("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> "
                             "CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING 'SLOW_LOOP'")
            > 0;
    };
    QTest::mouseClick(w.button(btnFinish), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(statementRuns));
    {
        ModalAnswer yes(QMessageBox::Yes);
        pressEscape(w);
        ASSERT_EQ(yes.texts.size(), 1u);
    }
    ASSERT_TRUE(waitUntil([&] { return !w.window.workerRunning(); }));
    EXPECT_EQ(w.frm->State(), TImportState::isCancelled);
    QElapsedTimer clock;
    clock.start();
    w.window.close();
    ASSERT_TRUE(waitUntil([&] { return ReadFile(log).find("Ende: isCancelled") != std::string::npos; }));
    EXPECT_LT(clock.elapsed(), 1000) << ReadFile(log);
    EXPECT_FALSE(w.window.isVisible());
    EXPECT_TRUE(w.frm->RunState().Closed());
}

} // namespace
} // namespace rv
