// How fast the window answers while a run works: the offscreen window over the demo installation
// with a large file and one statement of update.sql that runs for seconds. Escape is pressed at
// random moments; the time until the cancel question shows is the question's latency (answered
// No, the run goes on). Then Yes, once while a data file loads and once while the long statement
// runs: the time from Yes to the end of the run.
//   rvcancelbench [LINES] [SECONDS]   (the demo's size as LINES of scripts/demo.sh, default 600000;
//                                      the long statement's seconds, default 8)
#include "TestDatabase.h"
#include "app/wizard/TMainFrm.h"
#include "app/qt/QtWizardWindow.h"
#include "install/Settings.h"
#include "support/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace rv;
using namespace rv::test;
namespace fs = std::filesystem;

namespace {

std::string makeDemo(const TempDir& dir, int lines, int seconds)
{
    const std::string demo = dir.file("demo");
    const std::string command
        = std::string(RV_MKDEMO) + " " + demo + " " + RV_FIXTURES + " " + std::to_string(lines) + " >/dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("rvmkdemo failed");
    std::ofstream(demo + "/DV83/update.sql", std::ios::app)
        << "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE SLOW_LOOP TIMESTAMP; BEGIN SLOW_LOOP = CAST('NOW' AS TIMESTAMP); "
           "WHILE (CAST('NOW' AS TIMESTAMP) < SLOW_LOOP + "
        << seconds << ".0 / 86400) DO BEGIN END END^\nSET TERM ; ^\n";
    return demo;
}

// The window's event loop for `ms` milliseconds, waiting for input as it does when idle.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Presses Escape and answers the question with `answer`; the milliseconds until it showed.
double ask(QtWizardWindow& window, QMessageBox::StandardButton answer)
{
    QElapsedTimer clock;
    double shown = -1;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && shown < 0) {
            shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            box->button(answer)->click();
        }
    });
    poll.start();
    clock.start();
    QTest::keyClick(&window, Qt::Key_Escape);
    return shown;
}

struct RunFigures {
    std::vector<double> latencies;
    double yesToEnd = -1;
};

// One run of the demo: questions answered No at random moments, then Yes when `yesNow` holds.
RunFigures oneRun(const std::string& demo, const std::function<bool(TMainFrm&)>& yesNow, std::mt19937& random)
{
    fs::copy_file(demo + "/data/rv.fdb", demo + "/data/rv.fdb.orig", fs::copy_options::skip_existing);
    fs::copy_file(demo + "/data/rv.fdb.orig", demo + "/data/rv.fdb", fs::copy_options::overwrite_existing);
    RunFigures figures;
    QtWizardWindow window;
    TMainFrm frm(window.controllerView(), LoadSettings(demo + "/rvimport.conf", demo + "/"), demo + "/",
                 &window.runControl());
    window.setController(&frm);
    std::optional<StartOutcome> started;
    window.startUp([&](StartOutcome o) { started = o; });
    while (!started)
        pump(5);
    if (*started != StartOutcome::Connected)
        throw std::runtime_error("the demo did not connect");
    for (const char* box : {"cbBackup", "cbNoUser"})
        qobject_cast<QCheckBox*>(window.control(box))->setChecked(true);
    pump(20);
    QTest::mouseClick(window.button(btnNext), Qt::LeftButton);
    pump(20);
    if (window.shownPage() != Page::pgUpdateInfo)
        throw std::runtime_error("the update-info page did not show");
    QTest::mouseClick(window.button(btnFinish), Qt::LeftButton);
    if (!window.workerRunning())
        throw std::runtime_error("the run did not start (page " + std::to_string(static_cast<int>(window.shownPage()))
                                 + ")");
    std::uniform_int_distribution<int> pause(100, 700);
    while (window.workerRunning() && !yesNow(frm)) {
        pump(pause(random));
        if (window.workerRunning() && !yesNow(frm))
            figures.latencies.push_back(ask(window, QMessageBox::No));
    }
    if (window.workerRunning()) {
        figures.latencies.push_back(ask(window, QMessageBox::Yes));
        QElapsedTimer end;
        end.start();
        while (window.workerRunning())
            pump(1);
        figures.yesToEnd = static_cast<double>(end.nsecsElapsed()) / 1e6;
    }
    window.close();
    return figures;
}

} // namespace

int main(int argc, char** argv)
try {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 600000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 8;
    QApplication app(argc, argv);
    TempDir dir("rvcancelbench");
    const std::string demo = makeDemo(dir, lines, seconds);
    std::mt19937 random(12345);

    // Yes during the data files: after a random number of No answers; Yes during the long statement.
    std::uniform_int_distribution<int> when(2, 5);
    int left = when(random);
    const RunFigures inFile = oneRun(
        demo, [&](TMainFrm&) { return left-- <= 0; }, random);
    std::unique_ptr<Connection> watch;
    QElapsedTimer sinceStatement;
    const RunFigures inStatement = oneRun(
        demo,
        [&](TMainFrm&) {
            if (!watch) { // a connection of our own that watches the run's statements
                watch = std::make_unique<Connection>();
                watch->SetTarget(ConnectionTarget::Local(demo + "/data/rv.fdb"));
                watch->Connect();
            }
            const bool runs
                = ScalarOf(*watch,
                           "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                           "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING 'SLOW_LOOP'")
                > 0;
            if (runs && !sinceStatement.isValid())
                sinceStatement.start();
            return runs && sinceStatement.elapsed() > 1500;
        },
        random);
    watch.reset();

    std::vector<double> all = inFile.latencies;
    all.insert(all.end(), inStatement.latencies.begin(), inStatement.latencies.end());
    if (all.empty())
        throw std::runtime_error("no question was asked");
    std::sort(all.begin(), all.end());
    std::printf("demo of %d lines, a statement of %d s\n", lines, seconds);
    std::printf("question latency: %zu questions, median %.1f ms, max %.1f ms\n", all.size(), all[all.size() / 2],
                all.back());
    std::printf("from Yes to the end of the run: %.0f ms during a data file, %.0f ms during the long statement\n",
                inFile.yesToEnd, inStatement.yesToEnd);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "rvcancelbench: %s\n", e.what());
    return 1;
}
