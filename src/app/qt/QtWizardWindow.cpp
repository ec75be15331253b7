#include "app/qt/QtWizardWindow.h"

#include "support/ResourceStrings.h"
#include "app/wizard/TMainFrm.h"
#include "app/qt/DbErrorDialog.h"
#include "app/qt/FileDialogs.h"
#include "app/qt/WindowLook.h"
#include "install/ConnectFrame.h"

#include <stdexcept>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QPixmap>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace rv {

namespace {

// The length is passed along, so a zero byte inside the text does not cut it off.
QString q(const std::string& s)
{
    return QString::fromUtf8(s.c_str(), static_cast<int>(s.size()));
}

// The measures depend on one another: a page's column is 497 - 164 - 10 = 323 wide, and below its
// header 359 - 42 - 80 = 237 remain for the contents and their gaps.
constexpr int kClientWidth = 497;
constexpr int kClientHeight = 359;
constexpr int kButtonBarHeight = 42;
constexpr int kHeaderHeight = 80;
constexpr int kWatermarkWidth = 164;

// Buttons each page shows.
bool pageShows(Page page, int button)
{
    switch (page) {
    case Page::pgIntro: return button == btnNext || button == btnCancel;
    case Page::pgDbConfig: return button == btnBack || button == btnNext || button == btnCancel || button == btnHelp;
    case Page::pgUpdateInfo: return button == btnBack || button == btnFinish || button == btnCancel;
    // The import's pages and the last page offer no way back or forward, only Cancel.
    default: return button == btnCancel;
    }
}

QLabel* label(const QString& text = QString::fromUtf8(str::Placeholder))
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    return l;
}

// The bar shows no text, so the accessible name is all that tells a screen reader which progress
// it is. The range of 0 to 100 is the one SetProgress clamps to.
QProgressBar* bar(const char* accessibleName)
{
    auto* b = new QProgressBar;
    b->setAccessibleName(QString::fromUtf8(accessibleName));
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    b->setFixedHeight(16);
    return b;
}

// How long a confirmed cancel waits for the run's next check point before the statement the run
// is in is stopped through the engine.
constexpr int kCancelGraceMs = 250;

// A page with the watermark painted on its left: a picture, and nothing a screen reader announces.
class WatermarkPage : public QWidget {
public:
    WatermarkPage() : watermark_(":/watermark.png") {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        QPainter painter(this);
        // Lies within the strip of kWatermarkWidth that buildPage keeps free of widgets.
        painter.drawPixmap(8, 8, watermark_);
    }

private:
    QPixmap watermark_;
};

} // namespace

// Can be called from another thread: the task waits in the event queue of the owner's thread and
// runs there in the order posted. If the owner is destroyed first, the task is dropped.
void QtUiThread::Post(std::function<void()> task)
{
    QMetaObject::invokeMethod(
        owner_, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

// True only in the thread that runs what Post queues.
bool QtUiThread::IsCurrent() const
{
    return QThread::currentThread() == owner_->thread();
}

QtWizardWindow::~QtWizardWindow()
{
    // The worker's functions hold this window's pointer, so it has to end before the members go.
    endWorker();
}

void QtWizardWindow::endWorker()
{
    bridge_.Shutdown();
    if (worker_.Running() && control_.CancelConfirmed())
        frm_->RunState().StopStatementOfCancelledRun(); // nobody waits for its end any more
    worker_.Join();
}

// Hands the work to the worker and, once it has ended, runs the caller's follow-up and then
// whatever was put off. The follow-up comes first because it may itself close the window, and both
// tests look at Closed after it. A termination signal goes before a plain close, since ending the
// program must not lead to a question. Without a controller nothing is started.
void QtWizardWindow::runOnWorker(RunControl::Work kind, std::function<void()> work, std::function<void()> afterwards)
{
    if (!frm_)
        return;
    worker_.Start(kind, std::move(work), [this, afterwards = std::move(afterwards)](bool closeAsked) {
        if (afterwards)
            afterwards();
        // Closed or ended while the worker held the session: done now that it is back.
        if (control_.StoppedBySignal() && !frm_->RunState().Closed())
            endProgram();
        else if (closeAsked && !frm_->RunState().Closed())
            closeRequested();
    });
}

void QtWizardWindow::startUp(std::function<void(StartOutcome)> ended)
{
    frm_->InitTexts();
    runOnWorker(
        RunControl::Work::Connect, [this] { startOutcome_ = frm_->FormCreate(); },
        [this, ended = std::move(ended)] {
            if (startOutcome_ == StartOutcome::NoPackage)
                view_.CloseWindow(); // the message was shown: the program ends
            if (ended)
                ended(startOutcome_);
        });
}

// Escape, Cancel and the close box: the controller asks, and a confirmed cancel that the run does
// not take at its next check point is in the engine, where the statement is stopped. While the
// worker connects, the database is closed only once the connect has returned.
void QtWizardWindow::closeRequested()
{
    if (!frm_)
        return;
    if (connecting()) {
        control_.CloseAfterWork();
        return;
    }
    frm_->CloseRequest();
    // Without effect when the person has decided against the cancel.
    stopStatementAfterGrace();
}

void QtWizardWindow::stopStatementAfterGrace()
{
    if (control_.CancelConfirmed())
        QTimer::singleShot(kCancelGraceMs, this, [this] {
            if (frm_)
                frm_->RunState().StopStatementOfCancelledRun();
        });
}

QtWizardWindow::QtWizardWindow()
{
    // Has to come before the pages are built, since each of them loads the watermark from the Qt
    // resources.
    RegisterWindowResources();
    setObjectName("TMainFrm");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    // Set before the pages are built: the headers derive their bold font from it, and the location
    // frame measures its line height with it.
    setFont(WizardFont());
    setWindowIcon(QIcon(QPixmap::fromImage(ProgramIcon(128))));
    setAutoFillBackground(true); // the texts take the theme's colours, light or dark

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    stack_ = new QStackedWidget;
    stack_->setObjectName("JvWizard");
    outer->addWidget(stack_, 1);
    // The pages enter the stack in the order of their Page values, so that the value serves as
    // index for the stack as well as for pages_, titles_ and subtitles_. ShowPage relies on this.
    for (int i = 0; i < kPageCount; ++i) {
        pages_[i] = buildPage(static_cast<Page>(i));
        stack_->addWidget(pages_[i]);
    }

    auto* barWidget = new QWidget;
    barWidget->setFixedHeight(kButtonBarHeight);
    auto* barLayout = new QHBoxLayout(barWidget);
    barLayout->setContentsMargins(8, 8, 8, 9);
    // A name's position is the button's index in buttons_, so this list and the button constants
    // must keep the same order.
    const char* names[] = {"btnStart", "btnLast", "btnBack", "btnNext", "btnFinish", "btnCancel", "btnHelp"};
    for (int i = 0; i < 7; ++i) {
        buttons_[i] = new QPushButton;
        buttons_[i]->setObjectName(names[i]);
        buttons_[i]->setFixedWidth(75);
        // In a dialog a push button with the focus would otherwise make itself the one Enter
        // presses; here ShowPage alone decides that.
        buttons_[i]->setAutoDefault(false);
        buttons_[i]->hide();
    }
    barLayout->addWidget(buttons_[btnHelp]);
    barLayout->addStretch(1);
    for (int b : {btnBack, btnNext, btnFinish})
        barLayout->addWidget(buttons_[b]);
    barLayout->addSpacing(6);
    barLayout->addWidget(buttons_[btnCancel]);
    outer->addWidget(barWidget);

    // Centred on the desktop.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Registers the widget under its name, both as the Qt object name and in the map that control
// searches. The calls that take a Control find only what was added here. Adding a name twice
// leaves the later widget in the map.
void QtWizardWindow::add(Control name, QWidget* widget)
{
    const std::string text(ControlName(name));
    widget->setObjectName(QString::fromStdString(text));
    controls_[text] = widget;
}

// Registers the widget and places it at the end of the column. It is returned with its own type,
// so that the caller can go on setting it up in the same statement.
template <typename W>
W* QtWizardWindow::put(QVBoxLayout* column, Control name, W* widget, int stretch)
{
    add(name, widget);
    column->addWidget(widget, stretch);
    return widget;
}

QWidget* QtWizardWindow::buildPage(Page page)
{
    const int index = static_cast<int>(page);
    auto* pageWidget = new WatermarkPage;
    pageWidget->setObjectName(QString("pg%1").arg(index));
    pageWidget->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(pageWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Keeps the left strip empty, where WatermarkPage paints its picture.
    row->addSpacing(kWatermarkWidth);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 10, 0);
    column->setSpacing(4);
    row->addLayout(column, 1);
    column->addWidget(buildHeader(index));

    switch (page) {
    case Page::pgIntro: buildIntro(column); break;
    case Page::pgDbConfig: column->addWidget(buildLocationFrame(), 1); break;
    case Page::pgUpdateInfo: buildUpdateInfo(column); break;
    case Page::pgProgress: buildProgress(column); break;
    case Page::pgDBCheck: buildDBCheck(column); break;
    case Page::pgInfo: buildInfo(column); break;
    }
    if (page != Page::pgUpdateInfo) // there the version list takes the rest of the page
        column->addStretch(1);
    return pageWidget;
}

// Each page has a header of its own, its two labels kept under the page's index. SetPageTitle and
// SetPageSubtitle can therefore fill a page that is not shown yet.
QWidget* QtWizardWindow::buildHeader(int index)
{
    auto* header = new QWidget;
    header->setObjectName("Header");
    header->setFixedHeight(kHeaderHeight);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 10, 0, 0);
    titles_[index] = new QLabel;
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPointSize(10);
    titles_[index]->setFont(titleFont);
    subtitles_[index] = new QLabel;
    subtitles_[index]->setWordWrap(true);
    subtitles_[index]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    headerLayout->addWidget(titles_[index]);
    headerLayout->addWidget(subtitles_[index], 1);
    return header;
}

void QtWizardWindow::buildIntro(QVBoxLayout* column)
{
    put(column, Control::lblStepinfo, label());
    // The intro's Next follows the boxes when the window is next idle.
    for (Control name : {Control::cbBackup, Control::cbNoUser})
        put(column, name, new QCheckBox);
}

QPushButton* QtWizardWindow::chooserButton(Control name, const char* accessibleName, void (TFBConnectFrame::*handler)())
{
    auto* button = new QPushButton("...");
    button->setAccessibleName(QString::fromUtf8(accessibleName));
    add(name, button);
    button->setFixedWidth(24);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, handler] {
        // The location frame's chooser; what it raises is routed as every handler's is.
        if (frm_ && !worker_.Running())
            HandleEvent(*frm_, [&] { (frm_->Subsystems().frame.*handler)(); });
    });
    return button;
}

QLineEdit* QtWizardWindow::chooserRow(QBoxLayout* into, Control edit, QPushButton* chooser)
{
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit;
    add(edit, field);
    row->addWidget(field, 1);
    row->addWidget(chooser);
    into->addLayout(row);
    return field;
}

QWidget* QtWizardWindow::buildLocationFrame()
{
    auto* frame = new QWidget;
    frame->setObjectName("FBConnectFrame");
    auto* f = new QVBoxLayout(frame);
    f->setContentsMargins(0, 0, 0, 0);
    auto* info = new QWidget;
    add(Control::pnlInfo, info);
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    for (Control name : {Control::lblErrorMsg, Control::lblErrorMsg2}) {
        auto* l = label(QString());
        QPalette red = l->palette();
        red.setColor(QPalette::WindowText, ErrorTextColour(palette()));
        l->setPalette(red);
        add(name, l);
        infoLayout->addWidget(l);
    }
    // Room for the messages before they appear, so that the fields below do not jump; a long
    // cause still gets the height it needs.
    info->setMinimumHeight(fontMetrics().lineSpacing() * 4 + infoLayout->spacing());
    f->addWidget(info);

    auto* gbEdit = new QGroupBox;
    add(Control::gbEdit, gbEdit);
    chooserRow(new QVBoxLayout(gbEdit), Control::edtResult,
               chooserButton(Control::btnServer, str::AccessibleChooseServer, &TFBConnectFrame::btnServerClick));
    f->addWidget(gbEdit);

    auto* gbFile = new QGroupBox;
    add(Control::gbDataBaseFile, gbFile);
    auto* fileLayout = new QVBoxLayout(gbFile);
    auto* label1 = new QLabel;
    add(Control::Label1, label1);
    fileLayout->addWidget(label1);
    label1->setBuddy(chooserRow( // the field is named by its caption
        fileLayout, Control::edtDataBaseFile,
        chooserButton(Control::btnFolder, str::AccessibleChooseFile, &TFBConnectFrame::btnFolderClick)));
    f->addWidget(gbFile);
    f->addStretch(1);
    return frame;
}

void QtWizardWindow::buildUpdateInfo(QVBoxLayout* column)
{
    auto* versionRow = new QHBoxLayout;
    auto* caption = label();
    caption->setFixedWidth(150);
    add(Control::lblCurDataVersion, caption);
    auto* number = label();
    number->setFixedWidth(55);
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    add(Control::lblCurDataVers1, number);
    versionRow->addWidget(caption);
    versionRow->addWidget(number);
    versionRow->addStretch(1);
    column->addLayout(versionRow);
    put(column, Control::lblUpdateFiles, label());
    auto* list = new QListWidget;
    list->setSpacing(2); // about five pixels between the lines
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    // The list shows in the button-face colour of the page, with the text colour made for that face,
    // in every state of the window: a theme that dims an unfocused window's text would otherwise
    // leave grey on grey.
    QPalette face = list->palette();
    const QColor background = face.color(QPalette::Active, QPalette::Button);
    const QColor text = face.color(QPalette::Active, QPalette::ButtonText);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        face.setColor(group, QPalette::Base, background);
        face.setColor(group, QPalette::Text, text);
    }
    list->setPalette(face);
    put(column, Control::JvInstallLabel, list, 1);
}

void QtWizardWindow::buildProgress(QVBoxLayout* column)
{
    for (Control name : {Control::lblImportVers, Control::lblImportCaption, Control::lblImportGroup,
                         Control::lblImportInfo, Control::lblFileProgress})
        put(column, name, label());
    put(column, Control::SingleStep, bar(str::AccessibleFileProgress));
    put(column, Control::lblTotalProgress, label());
    put(column, Control::AllSteps, bar(str::AccessibleTotalProgress));
    put(column, Control::lblWholeRun, label(QString())); // the whole update, across its versions: empty until it runs
}

void QtWizardWindow::buildDBCheck(QVBoxLayout* column)
{
    put(column, Control::lblDBCheck, label());
    auto* info = put(column, Control::lblDBCheckInfo, label());
    // A fixed height keeps the bar below in its place when the text changes between one line and
    // several.
    info->setFixedHeight(50);
    info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    put(column, Control::lblProgress, label());
    put(column, Control::DBStep, bar(str::AccessibleCheckProgress));
}

void QtWizardWindow::buildInfo(QVBoxLayout* column)
{
    auto* msg = put(column, Control::lblMsg, label());
    // The page's text, and under it the cause of a failure: as high as it needs, and selectable,
    // so that it can be read out or copied for the hotline.
    msg->setMinimumHeight(75);
    msg->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    msg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    msg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    put(column, Control::lblMsgClose, label()); // a click on it does nothing
    // Both are built hidden and take no room until SetVisible shows them.
    for (Control name : {Control::lblStartTime, Control::lblEndTime})
        put(column, name, label())->hide();
}

void QtWizardWindow::setController(TMainFrm* frm)
{
    // The controller, this window and its bridge share one run control, or the cancel and close
    // handshake would be two.
    if (frm && &frm->RunState() != &control_)
        throw std::logic_error("TMainFrm must be made with the window's run control");
    frm_ = frm;
    // While the worker connects or runs, the page's buttons wait; only the cancel is heard.
    connect(buttons_[btnNext], &QPushButton::clicked, this, [this] {
        if (worker_.Running())
            return;
        if (shown_ == Page::pgDbConfig) // connects
            runOnWorker(RunControl::Work::Connect, [this] { frm_->NextButtonClick(); });
        else
            frm_->NextButtonClick();
    });
    connect(buttons_[btnBack], &QPushButton::clicked, this, [this] {
        if (!worker_.Running())
            frm_->BackButtonClick();
    });
    connect(buttons_[btnFinish], &QPushButton::clicked, this, [this] {
        // The run is at work from this click on: the close question asks from now, before the
        // worker has even begun.
        if (!worker_.Running())
            runOnWorker(RunControl::Work::Run, [this] { frm_->FinishButtonClick(); });
    });
    connect(buttons_[btnHelp], &QPushButton::clicked, this, [this] {
        if (!worker_.Running())
            frm_->HelpButtonClick();
    });
    connect(buttons_[btnCancel], &QPushButton::clicked, this, [this] { closeRequested(); });
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (frm_ && isVisible())
                frm_->ApplicationEventsIdle();
        });
}


void QtWizardWindow::updateButtons()
{
    // Counts through the constants, so those from btnBack to btnHelp must follow one another
    // without a gap.
    for (int b = btnBack; b <= btnHelp; ++b)
        buttons_[b]->setVisible(pageShows(shown_, b));
}


// Gives nullptr for a name that was never registered. The calls built on it pass the result
// through a cast or a test, so an unknown name has no effect there.
QWidget* QtWizardWindow::control(const std::string& name) const
{
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

QWidget* QtWizardWindow::pageWidget(Page page) const
{
    return pages_[static_cast<int>(page)];
}

// The index is not checked here: it has to be one of the button constants, 0 to 6.
QPushButton* QtWizardWindow::button(int index) const
{
    return buttons_[index];
}


// Ends the program without asking the person. The stop is recorded first, so that the follow-up in
// runOnWorker finds it when a connect returns and calls this again. Otherwise the controller is
// told at once, and a statement still running gets the same grace as after a cancel.
void QtWizardWindow::endProgram()
{
    control_.StopRequestedBySignal();
    if (connecting()) {
        // done when the connect has returned; a connect that hangs is ended by the signal watcher
    } else if (frm_) {
        frm_->EndRequest();
        stopStatementAfterGrace();
    }
    // An open dialog runs an event loop of its own, and its caller waits for it, so each one is
    // dismissed. This window is left out: its reject would start the close question.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog != this && dialog->isVisible())
            dialog->reject();
}


void QtWizardWindow::closeEvent(QCloseEvent* event)
{
    // Closes at once when the controller has already agreed, or when there is none to ask.
    if (closing_ || !frm_) {
        event->accept();
        return;
    }
    closeRequested(); // agrees through CloseWindow, whose close() is a no-op while we are in here
    // Set by now if the controller agreed during the call. If not, the window stays open; a run
    // that still has to take the cancel closes it later through CloseWindow.
    if (closing_)
        event->accept();
    else
        event->ignore();
}

// Escape arrives here. The inherited version would hide the window at once, even in the middle of
// a run, so it is replaced by the question the close box asks.
void QtWizardWindow::reject()
{
    closeRequested();
}

} // namespace rv
