// Program entry: the wizard window, or with --unattended the same wizard on the console.
#include "support/ResourceStrings.h"
#include "app/TMainFrm.h"
#include "app/TerminationSignals.h"
#include "app/Restore.h"
#include "app/Unattended.h"
#include "app/qt/QtWizardWindow.h"
#include "db/FbApi.h"
#include "install/Settings.h"
#include "support/VersionInfo.h"

#include <QApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string programFolder()
{
    const std::string exe = rv::ExecutablePath();
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

} // namespace

int main(int argc, char** argv)
{
    rv::TerminationSignals terminationSignals; // before the Firebird client or Qt start threads
    rv::fb::ShutdownOnExit firebirdShutdown;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (rv::IsRestore(args))
        return rv::RunRestore(args, programFolder(), stdout, stderr, terminationSignals);
    if (std::find(args.begin(), args.end(), "--version") != args.end()) {
        std::printf("rvimport %s\n", rv::TvlVersionInfo().FileVersion.c_str());
        return 0;
    }
    if (rv::IsUnattended(args)) {
        rv::UnattendedOptions options;
        try {
            options = rv::ParseUnattended(args);
        } catch (const std::invalid_argument& e) {
            std::fprintf(stderr, "%s\n\n%s", e.what(), rv::UnattendedUsage());
            return rv::kExitUsage;
        }
        if (options.help) {
            std::fputs(rv::UnattendedUsage(), stdout);
            return 0;
        }
        return rv::RunUnattended(options, programFolder(), stdout, stderr, terminationSignals);
    }

    // The wizard takes no arguments; whatever is given is ignored. Without a display Qt would abort:
    // say so in one line instead.
    auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return !v || !*v;
    };
    if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "%s\n", rv::str::NoDisplay);
        return rv::kExitUsage;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(rv::str::AppTitle));
    const std::string folder = programFolder();
    rv::WizardSettings settings;
    try {
        settings = rv::LoadSettings({}, folder + "/");
    } catch (const std::exception&) {
        // only an explicitly named file can be missing
    }
    rv::QtWizardWindow window;
    rv::TMainFrm frm(window, settings, folder);
    window.setController(&frm);
    const rv::TerminationSignals::StopWhile stopper(terminationSignals,
                                                    [&] { frm.Database().CancelRunningStatement(); });
    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (terminationSignals.fd() >= 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(terminationSignals.fd(), QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [&] {
            if (terminationSignals.Take())
                window.endProgram();
        });
    }
    const std::string logWarning = frm.OpenLog({}, stderr);
    if (!logWarning.empty())
        std::fprintf(stderr, "%s\n", logWarning.c_str());
    if (!frm.FormCreate())
        return 0;
    window.show();
    QApplication::exec();
    if (!frm.Closed())
        frm.FormClose();
    return 0;
}
