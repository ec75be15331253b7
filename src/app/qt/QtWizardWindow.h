#pragma once
#include "app/wizard/Outcome.h"
#include "app/wizard/RunControl.h"
#include "app/wizard/ViewBridge.h"
#include "app/wizard/Worker.h"
#include "app/qt/QtWindowView.h"
#include "support/WizardView.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <map>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace rv {

class TMainFrm;
class TFBConnectFrame;

// The window's thread as the bridge sees it: tasks are queued to the window's object.
class QtUiThread : public UiThread {
public:
    explicit QtUiThread(QObject* owner) : owner_(owner) {}
    void Post(std::function<void()> task) override;
    bool IsCurrent() const override;

private:
    QObject* owner_;
};

// The real window: six pages in a stack, each with its header and watermark, and the button bar.
// Every click, key and close request goes to the controller; the controller decides.
//
// Thread contract: every member on the window's thread; the worker reaches the window only through
// the bridge (controllerView), which hands its calls over.
class QtWizardWindow : public QDialog {
public:
    QtWizardWindow();
    ~QtWizardWindow() override;
    // What the controller talks to: this window, through the bridge that carries the worker's
    // calls to the window's thread.
    WizardView& controllerView() { return bridge_; }
    // The cancel and close handshake the controller, the bridge and this window share.
    RunControl& runControl() { return control_; }
    void setController(TMainFrm* frm);
    // Start-up: the window shows at once; the package is looked for, the database connected and
    // its versions compared on the worker, and `ended` is told what start-up came to.
    void startUp(std::function<void(StartOutcome)> ended);
    // The connect and the version gate (start-up, the location page's Next) and the run of Finish
    // work on a thread of their own while the window answers.
    bool workerRunning() const { return worker_.Running(); }
    // The window is gone: the worker's questions are answered as closed, and it is waited for.
    void endWorker();
    // The program is asked to end: the controller's end request, then every open dialog and
    // question of the window is answered as its Cancel or close box would.
    void endProgram();

    // The window as the controller's view (the bridge hands the worker's calls to it).
    WizardView& view() { return view_; }

    // For the screenshots and the window tests.
    QWidget* control(const std::string& name) const;
    QWidget* control(Control c) const { return control(std::string(ControlName(c))); }
    QWidget* pageWidget(Page page) const;
    QPushButton* button(int index) const;
    Page shownPage() const { return shown_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape

private:
    friend class QtWindowView; // works on the widgets
    QWidget* buildPage(Page page);
    QWidget* buildHeader(int index);
    void buildIntro(QVBoxLayout* column);
    QWidget* buildLocationFrame();
    void buildUpdateInfo(QVBoxLayout* column);
    void buildProgress(QVBoxLayout* column);
    void buildDBCheck(QVBoxLayout* column);
    void buildInfo(QVBoxLayout* column);
    QPushButton* chooserButton(Control name, const char* accessibleName, void (TFBConnectFrame::*handler)());
    // A line of the location page: the field and its chooser button; returns the field.
    QLineEdit* chooserRow(QBoxLayout* into, Control edit, QPushButton* chooser);
    // Names a control (as the program addresses it) and registers it.
    void add(Control name, QWidget* widget);
    // Names a control and puts it into the page's column.
    template <typename W>
    W* put(QVBoxLayout* column, Control name, W* widget, int stretch = 0);
    void updateButtons();
    // What works on the worker: a connect (start-up, the location page), or the run.
    void runOnWorker(RunControl::Work kind, std::function<void()> work, std::function<void()> afterwards = {});
    bool connecting() const { return worker_.Running() && worker_.Kind() == RunControl::Work::Connect; }
    void closeRequested();
    // A confirmed cancel that the run has not taken a moment later is inside the engine: the
    // statement is stopped there.
    void stopStatementAfterGrace();

    TMainFrm* frm_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::map<std::string, QWidget*> controls_;
    QLabel* titles_[kPageCount] = {};
    QLabel* subtitles_[kPageCount] = {};
    QWidget* pages_[kPageCount] = {};
    QPushButton* buttons_[7] = {};
    Page shown_ = Page::pgIntro;
    bool closing_ = false;
    QtUiThread ui_{this};
    RunControl control_;
    QtWindowView view_{*this};
    ViewBridge bridge_{view_, ui_, control_};
    Worker worker_{control_, ui_};
    StartOutcome startOutcome_ = StartOutcome::NoConnection;
};

} // namespace rv
