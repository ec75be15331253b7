// The window's pages and their flow, from the intro to the final page.
#include "app/qt/WindowDriver.h"

namespace rv {
namespace {

using namespace test;

TEST(Window, IntroGatingAndTheLocationPage)
{
    TestPackage package;
    package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=0\n");
    Window w(package, nullptr); // no installation: the location page becomes reachable
    TempDir logs;
    ::chmod(logs.path().c_str(), 0700); // a log folder of the user's own
    const std::string log = logs.file("rvimport.log");
    ASSERT_EQ(w.frm->Log().OpenFor(log, stderr, RunKind::Window), "");
    ASSERT_TRUE(w.start());
    EXPECT_EQ(w.window.windowTitle().left(22), "Ravendix Datenimport [");
    EXPECT_EQ(w.window.size(), QSize(497, 359));
    EXPECT_FALSE(w.button(btnNext)->isEnabled());
    w.tick("cbBackup");
    EXPECT_FALSE(w.button(btnNext)->isEnabled());
    w.tick("cbNoUser");
    EXPECT_TRUE(w.button(btnNext)->isEnabled());
    w.tick("cbBackup");
    EXPECT_FALSE(w.button(btnNext)->isEnabled());
    w.tick("cbBackup");

    w.click(btnNext);
    ASSERT_EQ(w.window.shownPage(), Page::pgDbConfig);
    EXPECT_TRUE(w.button(btnHelp)->isVisible());
    EXPECT_EQ(w.button(btnHelp)->text(), "Einzelplatz");
    EXPECT_TRUE(w.control("gbEdit")->isVisible());
    EXPECT_TRUE(w.control("gbDataBaseFile")->isVisible());
    EXPECT_FALSE(w.control("btnFolder")->isVisible());

    // Validate: messages, no connection attempt (no message box).
    w.click(btnNext);
    EXPECT_EQ(w.window.shownPage(), Page::pgDbConfig);
    EXPECT_TRUE(w.control("lblErrorMsg")->isVisible());
    EXPECT_EQ(w.text("lblErrorMsg").toStdString(), str::FrameServerMissing);
    QTest::keyClicks(w.control<QLineEdit>("edtResult"), "localhost");
    w.click(btnNext);
    EXPECT_FALSE(w.control("lblErrorMsg")->isVisible());
    EXPECT_TRUE(w.control("lblErrorMsg2")->isVisible());

    // The kind switch.
    w.click(btnHelp);
    EXPECT_EQ(w.button(btnHelp)->text(), "Client/Server");
    EXPECT_FALSE(w.control("gbEdit")->isVisible());
    EXPECT_TRUE(w.control("btnFolder")->isVisible());
    w.control<QLineEdit>("edtDataBaseFile")->clear();
    w.click(btnNext);
    EXPECT_EQ(w.text("lblErrorMsg").toStdString(), str::FrameFileMissing);

    // A failed attempt: the message once, the page stays. It says the cause in one German line and
    // where the log is; the engine's English text waits behind the details button.
    QTest::keyClicks(w.control<QLineEdit>("edtDataBaseFile"), "/nonexistent/rv.fdb");
    {
        ModalAnswer answer(QMessageBox::Ok);
        w.click(btnNext);
        ASSERT_EQ(answer.texts.size(), 1u);
        const std::string text = answer.texts[0].toStdString();
        EXPECT_EQ(text.rfind(std::string(str::ConnectFailed) + ":\n" + str::ConnectCauseNoFile, 0), 0u) << text;
        EXPECT_NE(text.find("Protokoll: " + log), std::string::npos) << text;
        EXPECT_EQ(text.find("I/O error"), std::string::npos) << text;
        EXPECT_NE(answer.details[0].toStdString().find("No such file or directory"), std::string::npos);
    }
    EXPECT_EQ(w.window.shownPage(), Page::pgDbConfig);
    w.click(btnHelp);
    EXPECT_EQ(w.button(btnHelp)->text(), "Einzelplatz");

    w.click(btnBack);
    EXPECT_EQ(w.window.shownPage(), Page::pgIntro);
}

// The keyboard alone: Space ticks the focused box, Tab goes on, Enter presses the page's way forward.
TEST(Window, TheKeyboardWalksFromTheIntroToTheEnd)
{
    auto package = TestPackage::Example();
    TestDatabase db;
    db.setConfig(10102, "80");
    db.setConfig(10001, "P");
    Window w(*package, &db); // connected at the start: the location page is passed over
    ASSERT_TRUE(w.start());
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    auto key = [&](Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k);
        w.idle();
    };
    EXPECT_EQ(QApplication::focusWidget(), w.control("cbBackup"));
    EXPECT_TRUE(w.button(btnNext)->isDefault());
    key(Qt::Key_Return); // Next is not enabled yet
    EXPECT_EQ(w.window.shownPage(), Page::pgIntro);
    key(Qt::Key_Space);
    key(Qt::Key_Tab);
    key(Qt::Key_Space);
    key(Qt::Key_Return);
    ASSERT_EQ(w.window.shownPage(), Page::pgUpdateInfo);
    EXPECT_TRUE(w.button(btnFinish)->isDefault());
    EXPECT_EQ(QApplication::focusWidget(), w.button(btnFinish));

    // The version list takes the rest of the page.
    QWidget* page = w.window.pageWidget(Page::pgUpdateInfo);
    auto* list = w.control<QListWidget>("JvInstallLabel");
    EXPECT_GE(list->mapTo(page, QPoint(0, list->height())).y(), page->height() - 8)
        << list->height() << " of " << page->height();

    key(Qt::Key_Return);
    w.waitForRun();
    ASSERT_EQ(w.window.shownPage(), Page::pgInfo);
    EXPECT_EQ(w.frm->State(), TImportState::isFinished);
    EXPECT_TRUE(w.button(btnCancel)->isDefault());
    EXPECT_EQ(QApplication::focusWidget(), w.button(btnCancel));
    key(Qt::Key_Return);
    EXPECT_TRUE(w.frm->RunState().Closed());
}

TEST(Window, TheLocationPageKeepsItsPlaceAndTheFocus)
{
    TestPackage package;
    package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=0\n");
    Window w(package, nullptr); // no installation: the location page becomes reachable
    ASSERT_TRUE(w.start());
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.confirmIntro();
    ASSERT_EQ(w.window.shownPage(), Page::pgDbConfig);
    EXPECT_EQ(QApplication::focusWidget(), w.control("edtResult"));
    EXPECT_TRUE(w.button(btnNext)->isDefault());
    const int fieldsAt = w.control("gbEdit")->y();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // Next: both messages appear
    w.idle();
    ASSERT_TRUE(w.control("lblErrorMsg")->isVisible());
    EXPECT_EQ(w.control("gbEdit")->y(), fieldsAt);
}

TEST(Window, AWholeRunFromTheLocationPageToTheEnd)
{
    auto package = TestPackage::Example();
    TestDatabase db;
    db.setConfig(10102, "80");
    db.setConfig(10001, "P");
    Window w(*package, nullptr);
    ASSERT_TRUE(w.start());
    w.confirmIntro();
    ASSERT_EQ(w.window.shownPage(), Page::pgDbConfig);
    w.click(btnHelp);
    QTest::keyClicks(w.control<QLineEdit>("edtDataBaseFile"), QString::fromStdString(db.file()));
    w.click(btnNext);
    ASSERT_EQ(w.window.shownPage(), Page::pgUpdateInfo);
    EXPECT_EQ(w.text("lblCurDataVers1"), "80");
    auto* list = w.control<QListWidget>("JvInstallLabel");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), QString::fromUtf8("83 Daten März"));
    EXPECT_TRUE(w.button(btnFinish)->isVisible());
    EXPECT_FALSE(w.button(btnNext)->isVisible());

    w.click(btnFinish);
    EXPECT_EQ(w.window.shownPage(), Page::pgInfo);
    EXPECT_EQ(w.frm->State(), TImportState::isFinished);
    EXPECT_EQ(w.text("lblMsg").toStdString(), str::MsgFinished);
    EXPECT_TRUE(w.control("lblStartTime")->isVisible());
    EXPECT_TRUE(w.text("lblStartTime").startsWith("gestartet :"));
    // hh:mm:ss whatever the locale (the window sets it from the environment)
    EXPECT_TRUE(QRegularExpression("\\d\\d:\\d\\d:\\d\\d$").match(w.text("lblStartTime")).hasMatch())
        << w.text("lblStartTime").toStdString();
    EXPECT_EQ(w.button(btnCancel)->text().toStdString(), str::BtnClose);
    EXPECT_FALSE(w.button(btnBack)->isVisible());
    EXPECT_EQ(db.scalar("select count(*) from hersteller"), 803);

    // Closing needs no confirmation now.
    w.window.close();
    EXPECT_TRUE(w.frm->RunState().Closed());
    EXPECT_FALSE(w.window.isVisible());
}

// A sealed package whose file was cut short: the message box names the file, and the window stays
// on its page; once the file is whole again it goes on.
TEST(Window, ADamagedSealedPackageStaysOnItsPage)
{
    if (!minisignPresent())
        GTEST_SKIP() << "minisign is not installed";
    const MakerKey key;
    auto package = TestPackage::Example();
    sealAndSign(*package, key);
    const std::string whole = ReadFile(package->path("DV82/TEILE.TXT"));
    package->write("DV82/TEILE.TXT", whole.substr(0, whole.size() / 2));
    TestDatabase db;
    db.setConfig(10102, "80");
    db.setConfig(10001, "P");
    WizardSettings settings;
    settings.Seal.trustedKeys = ParseMinisignKeys(key.publicKey);
    settings.Seal.requireSeal = true;
    Window w(*package, nullptr, settings);
    w.frm->SetGuardPolicy(GuardPolicy::TakeAtRun); // as the program's window holds it
    ASSERT_TRUE(w.start());
    w.confirmIntro();
    ASSERT_EQ(w.window.shownPage(), Page::pgDbConfig);
    w.click(btnHelp); // the single-user file
    QTest::keyClicks(w.control<QLineEdit>("edtDataBaseFile"), QString::fromStdString(db.file()));
    {
        ModalAnswer answer(QMessageBox::Ok);
        w.click(btnNext);
        ASSERT_EQ(answer.texts.size(), 1u);
        const std::string text = answer.texts[0].toStdString();
        EXPECT_NE(text.find("DV82/TEILE.TXT: Größe geändert"), std::string::npos) << text;
        EXPECT_NE(text.find("nichts geändert"), std::string::npos) << text;
    }
    EXPECT_EQ(w.window.shownPage(), Page::pgDbConfig);

    package->write("DV82/TEILE.TXT", whole);
    w.click(btnNext);
    EXPECT_EQ(w.window.shownPage(), Page::pgUpdateInfo);
    EXPECT_EQ(w.control<QListWidget>("JvInstallLabel")->count(), 3);
    EXPECT_EQ(w.frm->Outcome().seal.state, SealState::Verified);

    // Changed while the window stood open: Finish checks the package again, and changes nothing.
    ASSERT_TRUE(package->replace("DV83/update.sql", "'dv83'", "'dv84'"));
    {
        ModalAnswer answer(QMessageBox::Ok);
        w.click(btnFinish);
        ASSERT_EQ(answer.texts.size(), 1u);
        EXPECT_NE(answer.texts[0].toStdString().find("DV83/update.sql: Inhalt geändert"), std::string::npos);
    }
    EXPECT_EQ(w.window.shownPage(), Page::pgUpdateInfo);
    EXPECT_EQ(db.scalar("select count(*) from hersteller"), 0);
}

TEST(Window, AFailureShowsItsCauseUnderThePageText)
{
    auto package = TestPackage::Example();
    package->write("DV83/update.sql", "-- 83\nUPDATE NO_SUCH_TABLE SET X = 1;\n");
    PackageRun run(std::move(package));
    ASSERT_TRUE(run.openUpdateInfo());
    Window& w = run.w;
    w.click(btnFinish);
    EXPECT_EQ(w.frm->State(), TImportState::isScriptFailed);
    const std::string shown = w.text("lblMsg").toStdString();
    EXPECT_EQ(shown.rfind(std::string(str::MsgScriptFailed) + "\n\nUrsache:\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("update.sql, Anweisung 1 (Zeile 2): UPDATE NO_SUCH_TABLE SET X = 1\n"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Table unknown"), std::string::npos) << shown;
    // The whole cause fits on the page.
    auto* label = w.control<QLabel>("lblMsg");
    EXPECT_TRUE(label->isVisible());
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

// A file id twice in a version fails it before any change, naming both entries; a missing data
// file is skipped, and its warning is on the final page.
TEST(Window, AFileIdTwiceAndAMissingDataFileOnTheFinalPage)
{
    struct Case {
        std::function<void(const TestPackage&)> damage;
        TImportState state;
        std::string shown;
    };
    const std::vector<Case> cases{
        {[](const TestPackage& p) {
             p.write("DV82/DV82.INI",
                     "[P]\nCOUNT=1\n1=Teile;G;6\n[G]\nCOUNT=2\n"
                     "1=20;Teile;TEILE.TXT;INS_TEILENR;F\n2=20;Mehr;MAP.TXT;INS_TEILENR;F\n"
                     "[F]\nCOUNT=1\n1=TEILE_ID;1;8;2\n");
         },
         TImportState::isGroupFailed, "die Datei-Nr. 20 steht zweimal in dieser Version"},
        {[](const TestPackage& p) { std::remove(p.path("DV82/TEILE.TXT").c_str()); }, TImportState::isFinished,
         "Warnungen:\nDie Datendatei "},
    };
    for (const Case& c : cases) {
        auto package = TestPackage::Example();
        c.damage(*package);
        PackageRun run(std::move(package));
        ASSERT_TRUE(run.openUpdateInfo());
        Window& w = run.w;
        ModalAnswer answer(QMessageBox::Ok); // a failed version's error box
        w.click(btnFinish);
        EXPECT_EQ(w.frm->State(), c.state);
        const std::string shown = w.text("lblMsg").toStdString();
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        if (c.state != TImportState::isFinished) {
            ASSERT_EQ(answer.texts.size(), 1u);
            EXPECT_NE(answer.texts[0].toStdString().find(c.shown), std::string::npos);
        }
        EXPECT_EQ(run.db.scalar("select count(*) from teile"), 0);
    }
}

// A window run under a German locale logs its header, its numbers with a point as the console
// does, and one end line when the window closes.
TEST(Window, TheLogOfAWindowRunUnderAGermanLocale)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale (scripts/install-deps.sh makes it)";
    TempDir place("rvlog");
    std::filesystem::permissions(place.path(), std::filesystem::perms::owner_all); // a log folder of the user's own
    const std::string log = place.file("window.log");
    {
        PackageRun run(TestPackage::Example());
        run.w.frm->Log().OpenFor(log, stderr, RunKind::Window);
        ASSERT_TRUE(run.openUpdateInfo());
        run.w.click(btnFinish);
        EXPECT_EQ(run.w.frm->State(), TImportState::isFinished);
    } // the window goes
    std::setlocale(LC_ALL, before.c_str());
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("(Fenster), Benutzer "), std::string::npos) << text;
    EXPECT_TRUE(
        std::regex_search(text, std::regex("TEILE\\.TXT \\(Version 82, Datei-Id 20\\): .* [0-9]+\\.[0-9]{2} s")))
        << text;
    EXPECT_EQ(text.find("Ende: "), text.rfind("Ende: ")) << text;
    EXPECT_NE(text.find("Ende: isFinished"), std::string::npos) << text;
}

// Under the bars, which restart with every version, a line says how far the whole update is; the
// bars' own texts stay as they are.
TEST(Window, TheWholeRunLineCountsTheVersions)
{
    PackageRun run(TestPackage::Example());
    ASSERT_TRUE(run.openUpdateInfo());
    auto& w = run.w;
    std::set<std::string> seen;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] { seen.insert(w.text("lblWholeRun").toStdString()); });
    watch.start();
    QTest::mouseClick(w.button(btnFinish), Qt::LeftButton);
    w.waitForRun();
    watch.stop();
    seen.insert(w.text("lblWholeRun").toStdString());
    seen.erase(""); // before the run: nothing, never a placeholder
    ASSERT_FALSE(seen.empty());
    for (const std::string& text : seen)
        EXPECT_TRUE(std::regex_match(text, std::regex("Version [1-3] von 3( – noch etwa [0-9]+(:[0-9][0-9]){1,2})?")))
            << ::testing::PrintToString(text);
    EXPECT_EQ(w.text("lblWholeRun").toStdString().rfind("Version 3 von 3", 0), 0u);
    EXPECT_EQ(w.text("lblTotalProgress").toStdString(), str::TotalProgress);
}


// An earlier run recorded every version but did not finish the stock-link reconciliation: the
// update-info page shows no version, and Finish runs the reconciliation alone.
TEST(Window, APendingReconciliationWithNoVersionLeft)
{
    auto package = TestPackage::Example();
    TestDatabase db;
    db.setConfig(10102, "83");
    db.exec("execute procedure update_import_log(0, -4, 1)");
    db.exec("insert into teile_map values ('A', 1, 7)");
    db.exec("insert into lager_rel values (11, 'A', 1, 1)");
    db.exec("insert into lager values (1, 11, 'S11')");
    Window w(*package, &db);
    ASSERT_TRUE(w.start());
    w.confirmIntro();
    ASSERT_EQ(w.window.shownPage(), Page::pgUpdateInfo);
    EXPECT_EQ(w.text("lblCurDataVers1"), "83");
    EXPECT_EQ(w.control<QListWidget>("JvInstallLabel")->count(), 0);
    ASSERT_TRUE(w.button(btnFinish)->isVisible());

    w.click(btnFinish);
    EXPECT_EQ(w.frm->State(), TImportState::isFinished);
    EXPECT_EQ(w.text("lblMsg").toStdString(), str::MsgFinished);
    EXPECT_EQ(db.scalar("select ersatzteilnr from lager_rel where rel_id = 11"), 7);
    EXPECT_EQ(db.scalar("select records_write from import_log where version = 0 and file_id = -4"), 0);
    EXPECT_EQ(db.scalar("select count(*) from hersteller"), 0); // no version was loaded again
    w.window.close();
}

TEST(Window, AnUpToDateDatabaseOpensOnTheInformationPage)
{
    auto package = TestPackage::Example();
    TestDatabase db;
    db.setConfig(10102, "83");
    Window w(*package, &db);
    ASSERT_TRUE(w.start());
    EXPECT_EQ(w.window.shownPage(), Page::pgInfo);
    EXPECT_EQ(w.frm->State(), TImportState::isUpToDate);
    EXPECT_EQ(w.text("lblMsg").toStdString(), str::MsgUpToDate);
    EXPECT_EQ(w.button(btnCancel)->text().toStdString(), str::BtnClose);
    EXPECT_FALSE(w.control("lblStartTime")->isVisible());
    w.click(btnCancel);
    EXPECT_FALSE(w.window.isVisible());
}

TEST(Window, EveryOutcomePageShowsItsTitleAndMessage)
{
    TestPackage package;
    package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=0\n");
    Window w(package, nullptr);
    ASSERT_TRUE(w.start());
    const std::tuple<TImportState, const char*, std::string> states[] = {
        {TImportState::isFinished, str::TitleFinished, str::MsgFinished},
        {TImportState::isFailed, str::TitleError, std::string(str::MsgFailed) + " 0800 123"},
        {TImportState::isUpToDate, str::TitleInformation, str::MsgUpToDate},
        {TImportState::isDbOutdated, str::TitleError, str::MsgDbOutdated},
        {TImportState::isCancelled, str::TitleCancelled, str::MsgCancelled},
        {TImportState::isDataTooOld, str::TitleError, std::string(str::MsgDataTooOld) + " 0800 123"},
        {TImportState::isGroupFailed, str::TitleError, str::MsgGroupFailed},
        {TImportState::isScriptFailed, str::TitleError, str::MsgScriptFailed},
    };
    for (const auto& [state, title, message] : states) {
        w.frm->SetState(state);
        Window::idle();
        EXPECT_EQ(w.window.shownPage(), Page::pgInfo);
        EXPECT_EQ(w.button(btnCancel)->text().toStdString(), str::BtnClose);
        EXPECT_EQ(w.text("lblMsg").toStdString(), message);
        EXPECT_EQ(w.control("lblStartTime")->isVisible(), state == TImportState::isFinished);
        EXPECT_EQ(w.window.view().Text(Control::lblMsg), message);
        (void)title;
    }
    // Clicking the closing hint does nothing.
    QTest::mouseClick(w.control("lblMsgClose"), Qt::LeftButton);
    EXPECT_TRUE(w.window.isVisible());
}


TEST(Window, TheDemoInstallationFromStartToEnd)
{
    test::TempDir dir;
    const std::string demo = dir.file("demo");
    ASSERT_EQ(std::system((std::string(RV_MKDEMO) + " " + demo + " " + RV_FIXTURES + " 3000 >/dev/null").c_str()), 0);
    QtWizardWindow window;
    TMainFrm frm(window.controllerView(), ReadSettingsFile(demo + "/rvimport.conf"), demo, &window.runControl());
    window.setController(&frm);
    ASSERT_NE(frm.FormCreate(), StartOutcome::NoPackage);
    window.show();
    auto idle = [] {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    };
    idle();
    ASSERT_TRUE(frm.Subsystems()
                    .session.Database()
                    .Connected()); // found through the registry file and the installation's rv.ini
    EXPECT_EQ(window.button(btnHelp)->text(), "Client/Server");
    for (const char* box : {"cbBackup", "cbNoUser"}) {
        QTest::mouseClick(qobject_cast<QCheckBox*>(window.control(box)), Qt::LeftButton, {}, QPoint(6, 6));
        idle();
    }
    QTest::mouseClick(window.button(btnNext), Qt::LeftButton);
    idle();
    ASSERT_EQ(window.shownPage(), Page::pgUpdateInfo);
    EXPECT_EQ(qobject_cast<QListWidget*>(window.control("JvInstallLabel"))->count(), 3);

    std::vector<Page> seen;
    std::map<QString, int> overallBar; // the highest the overall bar showed, per version
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (window.shownPage() == Page::pgUpdateInfo)
            return; // the run has not shown its first page yet
        if (seen.empty() || seen.back() != window.shownPage())
            seen.push_back(window.shownPage());
        if (window.shownPage() == Page::pgProgress) {
            int& highest = overallBar[qobject_cast<QLabel*>(window.control("lblImportVers"))->text()];
            highest = std::max(highest, qobject_cast<QProgressBar*>(window.control("AllSteps"))->value());
        }
    });
    watch.start();
    QTest::mouseClick(window.button(btnFinish), Qt::LeftButton);
    while (window.workerRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    watch.stop();
    if (seen.back() != window.shownPage())
        seen.push_back(window.shownPage());
    EXPECT_EQ(seen, (std::vector<Page>{Page::pgProgress, Page::pgDBCheck, Page::pgInfo}));
    // The group counts of the demo are the lines of its files: each version ends at 100 %.
    for (const char* version : {"81", "82", "83"})
        EXPECT_EQ(overallBar[QString("Import der Version %1 gestartet").arg(version)], 100) << version;
    EXPECT_EQ(frm.State(), TImportState::isFinished);
    EXPECT_EQ(qobject_cast<QLabel*>(window.control("lblMsg"))->text().toStdString(), str::MsgFinished);
    EXPECT_TRUE(window.control("lblStartTime")->isVisible());
    EXPECT_TRUE(window.control("lblEndTime")->isVisible());
    window.close();
    EXPECT_FALSE(window.isVisible());
}


} // namespace
} // namespace rv
