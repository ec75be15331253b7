// Saves a picture of each of the six pages and of the database error dialog, for reviewing the
// looks:   QT_QPA_PLATFORM=offscreen rvscreenshots OUTPUT_FOLDER
#include "app/wizard/TMainFrm.h"
#include "app/qt/DbErrorDialog.h"
#include "app/qt/QtWizardWindow.h"
#include "support/ResourceStrings.h"
#include "install/ConnectFrame.h"

#include <QApplication>
#include <QDir>

using namespace rv;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(str::AppTitle));
    const QString out = argc > 1 ? argv[1] : "screenshots";
    // Saving a pixmap does not create folders, so the target must exist before the first picture.
    QDir().mkpath(out);

    // The window and the settings are declared before the form that is given them, so they outlive
    // it. The form needs the window's view to be built, hence the controller is set afterwards.
    QtWizardWindow window;
    WizardSettings settings;
    settings.Hotline = "0800 123 456";
    TMainFrm frm(window.controllerView(), settings, QDir::tempPath().toStdString(), &window.runControl());
    window.setController(&frm);
    frm.InitTexts();
    frm.SetState(TImportState::isIntro);
    window.view().ShowPage(Page::pgIntro);
    window.show();

    // Pending layout and paint events are handled before the grab, so the picture shows the
    // changes just made. The name "1-pgIntro" becomes 1-pgIntro.png in the output folder.
    auto save = [&](const char* name) {
        QApplication::processEvents();
        window.grab().save(out + "/" + name + ".png");
    };
    save("1-pgIntro");
    // The page is enabled and its frame filled before it becomes the active one.
    frm.Pages().SetPageEnabled(Page::pgDbConfig, true);
    frm.Subsystems().frame.SetLocal(false);
    frm.Subsystems().frame.SetMode(InstallMode::RavendixPro);
    frm.Pages().SetActivePage(Page::pgDbConfig);
    save("2-pgDbConfig");
    // Sample values are written straight to the view; no package or database is read for them.
    window.view().SetText(Control::lblCurDataVers1, "80");
    for (const char* line : {"81 Daten Januar", "82 Daten Februar", "83 Daten März"})
        window.view().AddListLine(Control::JvInstallLabel, line);
    frm.Pages().SetActivePage(Page::pgUpdateInfo);
    save("3-pgUpdateInfo");
    // From here on the pages are reached through the form's state, not through SetActivePage.
    frm.SetState(TImportState::isImporting);
    window.view().SetText(Control::lblImportVers, "Import der Version 82 gestartet");
    window.view().SetText(Control::lblImportCaption, "Daten Februar");
    window.view().SetText(Control::lblImportGroup, "Teile");
    window.view().SetText(Control::lblImportInfo, "Teilenummern TEILE.TXT");
    window.view().SetProgress(Control::SingleStep, 45);
    window.view().SetProgress(Control::AllSteps, 70);
    save("4-pgProgress");
    frm.SetState(TImportState::isDbCheck);
    window.view().SetProgress(Control::DBStep, 35);
    save("5-pgDBCheck");
    // Fixed times instead of the clock keep the picture the same from run to run.
    window.view().SetText(Control::lblStartTime, "gestartet :06:23:52");
    window.view().SetText(Control::lblEndTime, "beendet   :06:31:07");
    frm.SetState(TImportState::isFinished);
    save("6-pgInfo");

    TIBErrorDlg dialog;
    dialog.fill(335544345,
                {"lock conflict on no wait transaction", "deadlock", "update conflicts with concurrent update"},
                {"SQLCODE: -913", "deadlock"}, {"EXECUTE PROCEDURE INS_HERSTELLER(?, ?)"});
    // Shown with show(), not exec(), which would wait for a user to close it. The dialog is a
    // window of its own, so it is grabbed directly; the save helper captures only the main window.
    dialog.show();
    QApplication::processEvents();
    dialog.grab().save(out + "/7-TIBErrorDlg.png");
    return 0;
}
