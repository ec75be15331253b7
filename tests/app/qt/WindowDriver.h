// Drives the real window on Qt's offscreen platform as a person would: clicks, keys, the answers
// to its boxes, and the waits for its worker.
#pragma once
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


namespace rv::test {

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
        frm->SetGuardPolicy(GuardPolicy::TakeAtRun); // as the program's window holds it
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

// Runs the event loop until `done` holds (or a minute has passed).
inline bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

inline int barValue(Window& w, const char* bar)
{
    return w.control<QProgressBar>(bar)->value();
}

} // namespace rv::test
