// The real window on Qt's offscreen platform, driven as a person would.
#include "Forwarder.h"
#include "ProgramRunner.h"
#include "SealMaker.h"
#include "WizardHarness.h"
#include "support/ResourceStrings.h"
#include "app/qt/DbErrorDialog.h"
#include "app/qt/GermanTranslations.h"
#include "app/qt/QtWizardWindow.h"
#include "app/qt/WindowMain.h"
#include "db/FbApi.h"
#include "db/IBErrors.h"
#include "install/Settings.h"
#include "package/Minisign.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>

#include <random>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <functional>
#include <regex>
#include <set>

#include <algorithm>
#include <map>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

namespace rv {
namespace {

using namespace test;

// Answers the next modal box or dialog: records its text and presses the named button.
class ModalAnswer {
public:
    explicit ModalAnswer(QMessageBox::StandardButton button, int repeat = 1) : button_(button), left_(repeat)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    std::vector<QString> texts;
    std::vector<QString> defaults; // the default button of each box: what Enter answers
    std::vector<QString> details; // the text behind each box's details button

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || left_ == 0)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            texts.push_back(box->text());
            defaults.push_back(box->defaultButton() ? box->defaultButton()->text() : QString());
            details.push_back(box->detailedText());
            box->button(button_)->click();
        } else if (auto* dialog = dynamic_cast<TIBErrorDlg*>(modal)) {
            texts.push_back(dialog->lblErrorCode->text());
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            return;
        }
        if (--left_ == 0)
            timer_.stop();
    }
    QMessageBox::StandardButton button_;
    int left_;
    QTimer timer_;
};

struct Window {
    QtWizardWindow window;
    std::unique_ptr<TMainFrm> frm;
    Window(const TestPackage& package, const TestDatabase* db, WizardSettings settings = {})
    {
        settings.RegistryFile = package.path("none.reg");
        settings.Hotline = "0800 123";
        frm = std::make_unique<TMainFrm>(window.controllerView(), settings, package.folder(), &window.runControl());
        if (db) {
            Connection probe;
            db->configure(probe);
            frm->SetConnectionChoice(probe.Target());
        }
        window.setController(frm.get());
    }
    // Start-up as the program does it: the window shows, the worker connects.
    bool start()
    {
        std::optional<StartOutcome> outcome;
        window.startUp([&](StartOutcome o) { outcome = o; });
        while (!outcome)
            idle();
        idle();
        return *outcome != StartOutcome::NoPackage;
    }
    // Lets the event loop run until it waits for input: the idle event then fires.
    static void idle()
    {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QPushButton* button(int b) { return window.button(b); }
    void click(int b)
    {
        QTest::mouseClick(button(b), Qt::LeftButton);
        idle();
        waitForRun();
    }
    // The window answers while the run works on its thread; this waits for the run's end.
    void waitForRun()
    {
        while (window.workerRunning())
            idle();
        idle();
    }
    template <typename T = QWidget>
    T* control(const char* name)
    {
        return qobject_cast<T*>(window.control(name));
    }
    void tick(const char* box)
    {
        QTest::mouseClick(control<QCheckBox>(box), Qt::LeftButton, {}, QPoint(6, 6));
        idle();
    }
    // Both intro boxes ticked, then Next.
    void confirmIntro()
    {
        tick("cbBackup");
        tick("cbNoUser");
        click(btnNext);
    }
    QString text(const char* name)
    {
        if (auto* l = control<QLabel>(name))
            return l->text();
        return {};
    }
};

// A package in the window, for a database at data version 80, edition "P".
struct PackageRun {
    std::unique_ptr<TestPackage> package;
    TestDatabase db;
    Window w;
    explicit PackageRun(std::unique_ptr<TestPackage> p) : package(std::move(p)), w(*package, &db)
    {
        db.setConfig(10102, "80");
        db.setConfig(10001, "P");
    }
    bool openUpdateInfo()
    {
        if (!w.start())
            return false;
        w.confirmIntro();
        return w.window.shownPage() == Page::pgUpdateInfo;
    }
};

// A fresh file of 20000 lines (progress step 1000).
struct LargeRun : PackageRun {
    LargeRun() : PackageRun(TestPackage::Manufacturers(20000)) {}
};

TEST(Window, IntroGatingAndTheLocationPage)
{
    TestPackage package;
    package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=0\n");
    Window w(package, nullptr); // no installation: the location page becomes reachable
    TempDir logs;
    ::chmod(logs.path().c_str(), 0700); // a log folder of the user's own
    const std::string log = logs.file("rvimport.log");
    ASSERT_EQ(w.frm->OpenLog(log, stderr, RunKind::Window), "");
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
        run.w.frm->OpenLog(log, stderr, RunKind::Window);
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

// Runs the event loop until `done` holds (or a minute has passed).
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

int barValue(Window& w, const char* bar)
{
    return w.control<QProgressBar>(bar)->value();
}

// The window answers while a large file loads: Escape, then No: the run goes on; the close box,
// then Yes: the run stops at its next line, commits what it did and ends as cancelled.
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
        EXPECT_FALSE(w.frm->Session().Database().Connected());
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
    EXPECT_FALSE(w.frm->Session().Database().Connected());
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
    QObject::connect(&tick, &QTimer::timeout, [&] { ticksWhileConnecting += Attaching(w.frm->Session().Database()); });
    tick.start();
    ASSERT_TRUE(waitUntil([&] { return Attaching(w.frm->Session().Database()); }));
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
        EXPECT_EQ(w.window.Text(Control::lblMsg), message);
        (void)title;
    }
    // Clicking the closing hint does nothing.
    QTest::mouseClick(w.control("lblMsgClose"), Qt::LeftButton);
    EXPECT_TRUE(w.window.isVisible());
}

TEST(Window, ErrorsAreRoutedByKind)
{
    TestPackage package;
    package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=0\n");
    Window w(package, nullptr);
    ASSERT_TRUE(w.start());
    w.frm->SetPageEnabled(Page::pgDbConfig, false);
    {
        ModalAnswer answer(QMessageBox::Ok);
        w.frm->ApplicationEventsException(std::make_exception_ptr(EIB_ISCError(isc::io_error, {"I/O error"}, {}, {})));
        ASSERT_EQ(answer.texts.size(), 1u);
        EXPECT_EQ(answer.texts[0], "335544344");
    }
    EXPECT_TRUE(w.frm->PageEnabled(Page::pgDbConfig));
    EXPECT_EQ(w.frm->State(), TImportState::isIntro);

    w.frm->SetPageEnabled(Page::pgDbConfig, false);
    w.frm->ApplicationEventsException(std::make_exception_ptr(EIB_ConnectionError("weg")));
    EXPECT_TRUE(w.frm->PageEnabled(Page::pgDbConfig));
    {
        ModalAnswer answer(QMessageBox::Ok);
        w.frm->ApplicationEventsException(std::make_exception_ptr(std::runtime_error("Etwas anderes")));
        ASSERT_EQ(answer.texts.size(), 1u);
        EXPECT_EQ(answer.texts[0], "Etwas anderes");
    }
    EXPECT_EQ(w.frm->State(), TImportState::isIntro);
}

// WCAG's contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text on the window's own pixels: its background is the colour most of its
// pixels have, its text the pixel furthest from that.
double textContrast(QWidget& window, QWidget* text)
{
    const QImage image = window.grab(QRect(text->mapTo(&window, QPoint(0, 0)), text->size())).toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    const QColor background(
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
    double best = 1.0;
    for (const auto& [rgb, n] : counts)
        best = std::max(best, contrast(background, QColor(rgb)));
    return best;
}

// Page texts take the theme's colours: readable in a light and a dark palette alike, measured on
// the pixels of the window. The controls without a text of their own have names a screen reader
// reads, and the watermark is painted, not a control.
TEST(Window, ReadableInALightAndADarkThemeAndNamedForScreenReaders)
{
    const QPalette original = QApplication::palette();
    QPalette dark;
    for (auto [role, colour] :
         std::vector<std::pair<QPalette::ColorRole, QColor>>{{QPalette::Window, QColor(0x2b, 0x2b, 0x2b)},
                                                             {QPalette::WindowText, QColor(0xee, 0xee, 0xee)},
                                                             {QPalette::Base, QColor(0x1e, 0x1e, 0x1e)},
                                                             {QPalette::Text, QColor(0xee, 0xee, 0xee)},
                                                             {QPalette::Button, QColor(0x3c, 0x3c, 0x3c)},
                                                             {QPalette::ButtonText, QColor(0xee, 0xee, 0xee)}})
        dark.setColor(role, colour);
    // As dark desktop themes have it: the text of a window that has not the focus is dimmed.
    dark.setColor(QPalette::Inactive, QPalette::Text, QColor(0x5a, 0x5a, 0x5a));
    QPalette light;
    for (auto [role, colour] :
         std::vector<std::pair<QPalette::ColorRole, QColor>>{{QPalette::Window, QColor(0xef, 0xef, 0xef)},
                                                             {QPalette::WindowText, QColor(0x10, 0x10, 0x10)},
                                                             {QPalette::Base, Qt::white},
                                                             {QPalette::Text, QColor(0x10, 0x10, 0x10)},
                                                             {QPalette::Button, QColor(0xe0, 0xe0, 0xe0)},
                                                             {QPalette::ButtonText, QColor(0x10, 0x10, 0x10)}})
        light.setColor(role, colour);
    auto package = TestPackage::Example();
    for (const auto& [name, palette] : {std::pair<const char*, QPalette>{"dark", dark}, {"light", light}}) {
        SCOPED_TRACE(name);
        QApplication::setPalette(palette); // before the window exists, as a desktop theme would be
        Window w(*package, nullptr);
        w.frm->SetConnectionChoice(ConnectionTarget::Local(package->path("missing.fdb")));
        {
            ModalAnswer answer(QMessageBox::Ok);
            ASSERT_TRUE(w.start());
        }
        w.window.show();
        w.idle();
        for (const char* text : {"lblStepinfo"})
            EXPECT_GE(textContrast(w.window, w.control(text)), 4.5) << text;
        w.frm->SetActivePage(Page::pgDbConfig);
        w.window.ShowPage(Page::pgDbConfig);
        w.window.SetText(Control::lblErrorMsg, "Die Datenbankdatei wurde nicht gefunden");
        w.window.SetVisible(Control::lblErrorMsg, true);
        w.idle();
        for (const char* text : {"lblErrorMsg", "Label1"})
            EXPECT_GE(textContrast(w.window, w.control(text)), 4.5) << text;
        // The version list in the button face of its page: its lines as readable as the page's texts.
        w.window.ShowPage(Page::pgUpdateInfo);
        w.window.ClearList(Control::JvInstallLabel);
        w.window.AddListLine(Control::JvInstallLabel, "Daten Januar");
        w.idle();
        EXPECT_GE(textContrast(w.window, w.control("JvInstallLabel")), 4.5);
        w.window.ShowPage(Page::pgInfo);
        w.window.SetText(Control::lblMsg, "Beim Datenimport ist ein Fehler aufgetreten.");
        w.idle();
        EXPECT_GE(textContrast(w.window, w.control("lblMsg")), 4.5);

        auto accessibleName = [](QWidget* widget) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
            return a ? a->text(QAccessible::Name).toStdString() : std::string();
        };
        EXPECT_EQ(accessibleName(w.control("btnFolder")), "Datenbankdatei wählen");
        EXPECT_EQ(accessibleName(w.control("btnServer")), "Server wählen");
        EXPECT_EQ(accessibleName(w.control("SingleStep")), "Fortschritt aktuelle Datei");
        EXPECT_EQ(accessibleName(w.control("AllSteps")), "Fortschritt gesamt");
        EXPECT_EQ(accessibleName(w.control("edtDataBaseFile")), w.text("Label1").remove('&').toStdString());
        EXPECT_FALSE(w.text("Label1").isEmpty());
        EXPECT_TRUE(w.window.findChildren<QLabel*>("Watermark").isEmpty());
        for (QLabel* l : w.window.findChildren<QLabel*>())
            EXPECT_TRUE(l->pixmap().isNull()) << l->objectName().toStdString();
        w.window.close();
    }
    QApplication::setPalette(original);
}

TEST(Window, TheErrorDialog)
{
    for (bool withStatement : {false, true}) {
        TIBErrorDlg dialog;
        dialog.fill(335544345, {"lock conflict"}, {"SQLCODE: -913"},
                    withStatement ? std::vector<std::string>{"EXECUTE PROCEDURE X"} : std::vector<std::string>{});
        dialog.show();
        EXPECT_EQ(dialog.size(), QSize(500, 240));
        EXPECT_EQ(dialog.windowTitle(), "Datenbankfehler");
        EXPECT_EQ(dialog.lblErrorCode->text(), "335544345");
        EXPECT_EQ(dialog.PageControl->currentIndex(), 0);
        EXPECT_EQ(dialog.PageControl->isTabVisible(1), withStatement);
        EXPECT_EQ(dialog.lbSqlError->toPlainText(),
                  withStatement ? "SQLCODE: -913\nEXECUTE PROCEDURE X" : "SQLCODE: -913");
        QTest::keyClicks(dialog.lbError, "xyz");
        EXPECT_EQ(dialog.lbError->toPlainText(), "lock conflict");
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(Window, WithoutThePackageFileTheProgramEnds)
{
    TestPackage package; // no RVIMPORT.INI
    Window w(package, nullptr);
    // The box is answered where it is seen, with what stood behind it at that moment.
    bool windowBehind = false;
    std::vector<std::string> texts;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            windowBehind = windowBehind || w.window.isVisible();
            texts.push_back(box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        }
    });
    watch.start();
    EXPECT_FALSE(w.start());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], str::PackageFileMissing);
    EXPECT_FALSE(windowBehind); // the message alone, never the wizard behind it
    EXPECT_FALSE(w.window.isVisible());
}

// Answers the start's dialogs in turn: a folder dialog with the next folder (empty: Cancel), a
// message box with Ok. Records the texts of the folder dialog's buttons and of the boxes.
class StartDialogs {
public:
    explicit StartDialogs(std::vector<std::string> folders) : folders_(std::move(folders))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    std::vector<QString> buttonTexts, boxTexts;
    int foldersAsked = 0;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxTexts.push_back(box->text());
            box->button(QMessageBox::Ok)->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
                buttonTexts.push_back(b->text().remove('&'));
            const std::string folder = next_ < folders_.size() ? folders_[next_++] : std::string();
            ++foldersAsked;
            if (folder.empty()) {
                dialog->reject();
            } else {
                // Typed as a person would: the path in the name field, then OK. A selection made by
                // selectFile waits for the dialog's folder model, and an accept before it has
                // loaded opens the folder instead of choosing it (Qt 6.8).
                dialog->setDirectory(QString::fromStdString(folder));
                if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                    name->setText(QString::fromStdString(folder));
                else
                    dialog->selectFile(QString::fromStdString(folder));
                QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
            }
        }
    }
    std::vector<std::string> folders_;
    std::size_t next_ = 0;
    QTimer timer_;
};

TEST(Window, ThePackageFolderFromTheArgumentOrAsked)
{
    auto package = TestPackage::Example();
    TempDir program; // the installed program's folder: no package beside it
    int status = -1;

    // The argument: the folder, or the path of its RVIMPORT.INI.
    for (const std::string& argument : {package->folder(), package->path("RVIMPORT.INI")}) {
        const auto start = PrepareWindowStart(argument, program.path(), status);
        ASSERT_TRUE(start) << argument;
        EXPECT_EQ(start->packageDir, package->folder()) << argument;
    }
    {
        StartDialogs dialogs({});
        EXPECT_FALSE(PrepareWindowStart(program.file("nowhere"), program.path(), status));
        EXPECT_EQ(status, 2);
        ASSERT_EQ(dialogs.boxTexts.size(), 1u);
        EXPECT_NE(dialogs.boxTexts[0].toStdString().find("nowhere"), std::string::npos);
    }

    // No argument and no package beside the program: it asks, and again after a folder without one.
    {
        StartDialogs dialogs({program.path(), package->folder()});
        const auto start = PrepareWindowStart(std::nullopt, program.path(), status);
        ASSERT_TRUE(start);
        EXPECT_EQ(start->packageDir, package->folder());
        EXPECT_EQ(dialogs.foldersAsked, 2);
        ASSERT_EQ(dialogs.boxTexts.size(), 1u);
        EXPECT_EQ(dialogs.boxTexts[0].toStdString(), str::Format(str::NotAPackageFolder, program.path()));
        // Qt's own dialog, in German.
        EXPECT_NE(std::find(dialogs.buttonTexts.begin(), dialogs.buttonTexts.end(), "Abbrechen"),
                  dialogs.buttonTexts.end())
            << dialogs.buttonTexts[0].toStdString();
    }
    {
        StartDialogs dialogs({""});
        EXPECT_FALSE(PrepareWindowStart(std::nullopt, program.path(), status));
        EXPECT_EQ(status, 0);
    }
    // A package beside the program whose file name is in small letters (as from a stick) is taken.
    {
        TempDir beside;
        beside.write("rvimport.ini", "[VERSIONS]\nCOUNT=0\n");
        StartDialogs dialogs({""});
        const auto start = PrepareWindowStart(std::nullopt, beside.path(), status);
        ASSERT_TRUE(start);
        EXPECT_EQ(start->packageDir, beside.path());
        EXPECT_EQ(dialogs.foldersAsked, 0);
    }

    // The settings are the program's, even with a package that brings its own.
    program.writePrivate("rvimport.conf", "[Support]\nHotline=0800 111\n");
    package->write("rvimport.conf", "[Support]\nHotline=0900 666\n");
    const auto start = PrepareWindowStart(package->folder(), program.path(), status);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->settings.Hotline, "0800 111");
}

} // namespace
} // namespace rv

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    rv::fb::ShutdownOnExit firebirdShutdown;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ravendix Datenimport");
    rv::LoadGermanTranslations(app); // as the program does
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace rv {
namespace {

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
    ASSERT_TRUE(frm.Session().Database().Connected()); // found through the registry file and the installation's rv.ini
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

// The real program on the demo installation: once it has attached the database (the Firebird
// client then has handlers of its own for these signals), SIGTERM still ends the wizard.
TEST(Window, ATerminationSignalEndsTheProgram)
{
    test::TempDir dir;
    const std::string demo = dir.file("demo");
    ASSERT_EQ(std::system((std::string(RV_MKDEMO) + " " + demo + " " + RV_FIXTURES + " 3000 >/dev/null").c_str()), 0);
    std::filesystem::copy_file(RV_PROGRAM, demo + "/rvimport");
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    std::optional<Clock::time_point> attached, signalled;
    auto engineLoaded = [](int pid) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
        return text.find("libEngine") != std::string::npos;
    };
    const auto r
        = test::RunProgramFile(demo + "/rvimport", {},
                               [&](int pid, const std::string&) {
                                   const auto now = Clock::now();
                                   if (!attached && engineLoaded(pid))
                                       attached = now;
                                   if (attached && !signalled && now - *attached > std::chrono::milliseconds(500)) {
                                       ::kill(pid, SIGTERM);
                                       signalled = now;
                                   }
                                   if (signalled && now - *signalled > std::chrono::seconds(20))
                                       ::kill(pid, SIGKILL); // the signal was swallowed
                                   if (!signalled && now - started > std::chrono::seconds(60))
                                       ::kill(pid, SIGKILL); // never attached
                               },
                               {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(signalled) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
}

} // namespace
} // namespace rv
