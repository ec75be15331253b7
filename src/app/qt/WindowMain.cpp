#include "app/qt/WindowMain.h"

#include "package/PackageFolder.h"
#include "app/wizard/TMainFrm.h"
#include "app/wizard/SignalStop.h"
#include "app/wizard/TerminationSignals.h"
#include "app/wizard/ExitStatus.h"
#include "app/qt/FileDialogs.h"
#include "app/qt/GermanTranslations.h"
#include "app/qt/QtWizardWindow.h"
#include "install/Settings.h"
#include "support/ResourceStrings.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

namespace rv {

namespace {

bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* v = std::getenv(name); v && *v)
            return true;
    return false;
}

// An error before the window opens: in a message box for the person at the desktop, and on the
// standard error output for whoever started it from a script.
void showStartError(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromStdString(text));
}

// Asks for the package folder until one holds a package; nothing when the person cancels.
std::optional<std::string> askPackageFolder()
{
    for (;;) {
        const QString chosen = ChooseFolder(nullptr, QString::fromUtf8(str::ChoosePackageFolder));
        if (chosen.isEmpty())
            return std::nullopt;
        const std::string folder = chosen.toStdString();
        if (HoldsPackage(folder))
            return folder;
        QMessageBox::warning(nullptr, QApplication::applicationName(),
                             QString::fromStdString(str::Format(str::NotAPackageFolder, folder)));
    }
}

} // namespace

std::optional<WindowStart> PrepareWindowStart(const std::optional<std::string>& package, const std::string& programDir,
                                              int& status)
{
    status = kExitUsage;
    WindowStart start;
    start.packageDir = programDir;
    try {
        start.settings = LoadSettings({}, programDir + "/");
        if (package)
            start.packageDir = PackageFolderOf(*package);
    } catch (const std::exception& e) {
        showStartError(e.what());
        return std::nullopt;
    }
    if (!package && !HoldsPackage(start.packageDir)) {
        // The installed program lives apart from the packages: started from the menu, it asks.
        const auto chosen = askPackageFolder();
        if (!chosen) {
            status = 0;
            return std::nullopt;
        }
        start.packageDir = *chosen;
    }
    return start;
}

int RunWindow(char* programName, const std::optional<std::string>& package, const std::string& programDir,
              TerminationSignals& termination)
{
    // Without a display Qt would abort: say so in one line instead.
    if (!hasDisplay()) {
        std::fprintf(stderr, "%s\n", str::NoDisplay);
        return kExitUsage;
    }
    // The command line was read already: Qt is given the program's name alone.
    int argc = 1;
    char* argv[] = {programName, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(str::AppTitle));
    LoadGermanTranslations(app);

    int status = 0;
    const std::optional<WindowStart> start = PrepareWindowStart(package, programDir, status);
    if (!start)
        return status;

    QtWizardWindow window;
    TMainFrm frm(window.controllerView(), start->settings, start->packageDir, &window.runControl());
    frm.SetGuardPolicy(GuardPolicy::TakeAtRun);
    window.setController(&frm);
    const TerminationSignals::StopWhile stopper(termination, [&](TerminationSignals::Stop stop) {
        StopForSignal(frm, stop == TerminationSignals::Stop::Connection, [&] {
            RunOutcome cancelled = frm.Outcome();
            cancelled.state = TImportState::isCancelled;
            frm.Log().End(cancelled, kExitCancelled);
            std::_Exit(kExitCancelled);
        });
    });
    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (termination.fd() >= 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(termination.fd(), QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [&] {
            if (termination.Take())
                window.endProgram();
        });
    }
    const std::string logWarning = frm.Log().OpenFor({}, stderr, RunKind::Window);
    if (!logWarning.empty())
        std::fprintf(stderr, "%s\n", logWarning.c_str());
    window.startUp([](StartOutcome outcome) {
        if (outcome == StartOutcome::NoPackage)
            QApplication::quit();
    });
    QApplication::exec();
    window.endWorker(); // a run the window was closed under has been cancelled: it ends at its next check
    if (!frm.RunState().Closed())
        frm.FormClose();
    return 0;
}

} // namespace rv
