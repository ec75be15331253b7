// The window tests' program: Qt on its offscreen platform, the German translations as the program
// loads them, and the engine shut down at the end.
#include "app/qt/WindowDriver.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) // a run under X names xcb
        qputenv("QT_QPA_PLATFORM", "offscreen");
    rv::fb::ShutdownOnExit firebirdShutdown;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ravendix Datenimport");
    rv::LoadGermanTranslations(app); // as the program does
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
