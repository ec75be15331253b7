// How the program starts and ends with its window: the package folder, a missing package file, a
// termination signal.
#include "app/qt/WindowDriver.h"

namespace rv {
namespace {

using namespace test;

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


// The real program on the demo installation: once it has attached the database (the Firebird
// client then has handlers of its own for these signals), SIGTERM still ends the wizard.
TEST(Window, ATerminationSignalEndsTheProgram)
{
    test::TempDir dir;
    const std::string demo = dir.file("demo");
    ASSERT_EQ(std::system((std::string(RV_MKDEMO) + " " + demo + " " + RV_FIXTURES + " 3000 >/dev/null").c_str()), 0);
    std::filesystem::copy_file(RV_PROGRAM, demo + "/rvimport");
    std::filesystem::copy_file(RV_WINDOW_PROGRAM_FILE, demo + "/rvimport-window"); // the window it starts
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
