/*
 * Carries out the controller's calls on the widgets of the wizard window. The view keeps no state
 * of its own: the page shown, the buttons and the named controls belong to the window behind `w_`.
 * Text crosses this border as UTF-8 and is converted both ways here. A named control is looked up
 * and cast to the widget type a call needs, and a call that finds no fitting widget does nothing
 * or returns an empty or false value. Message boxes and choosers return only once the person has
 * answered or the dialog was closed.
 */
#include "app/qt/QtWindowView.h"

#include "app/qt/DbErrorDialog.h"
#include "app/qt/FileDialogs.h"
#include "app/qt/QtWizardWindow.h"
#include "app/wizard/TMainFrm.h"
#include "support/ResourceStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>

namespace rv {

namespace {

QString q(const std::string& s)
{
    // The length is passed along, so a zero byte inside the text does not end it early.
    return QString::fromUtf8(s.c_str(), static_cast<int>(s.size()));
}

} // namespace
// The button that Enter presses on a page: the way forward, on the last page the one that closes.
// The import's pages have none, so that a stray Enter never asks to cancel a run.
static int forwardButton(Page page)
{
    switch (page) {
    case Page::pgIntro:
    case Page::pgDbConfig: return btnNext;
    case Page::pgUpdateInfo: return btnFinish;
    case Page::pgInfo: return btnCancel;
    // -1 equals no button's index, so the loop in ShowPage takes the default mark from every
    // button it visits.
    default: return -1;
    }
}

void QtWindowView::SetWindowCaption(const std::string& caption)
{
    w_.setWindowTitle(q(caption));
}

void QtWindowView::SetPageTitle(Page page, const std::string& title)
{
    // The page's number is the index, unchecked: the window's constructor must have built the
    // header of that page.
    w_.titles_[static_cast<int>(page)]->setText(q(title));
}

void QtWindowView::SetPageSubtitle(Page page, const std::string& subtitle)
{
    w_.subtitles_[static_cast<int>(page)]->setText(q(subtitle));
}

void QtWindowView::ShowPage(Page page)
{
    // The window appears with its first page: a start that ends before one (no package file) shows
    // its message alone.
    if (!w_.isVisible() && !w_.frm_->RunState().Closed())
        w_.show();
    // Set before updateButtons, which picks the visible buttons by `shown_`; the queued focus
    // change below compares with it too.
    w_.shown_ = page;
    w_.stack_->setCurrentIndex(static_cast<int>(page));
    w_.updateButtons();
    const int forward = forwardButton(page);
    for (int b = btnBack; b <= btnHelp; ++b)
        w_.buttons_[b]->setDefault(b == forward);
    // The focus goes where the page is worked, once the controller has set the page up.
    QMetaObject::invokeMethod(
        &w_,
        [this, page] {
            // If another page is shown before the event loop gets here, this call is out of date
            // and must not move the focus; the later page has queued its own.
            if (w_.shown_ == page)
                focusPage(page);
        },
        Qt::QueuedConnection);
}

void QtWindowView::focusPage(Page page)
{
    // Stays null when no field of the location page can be used; the focus is then left where it
    // is.
    QWidget* target = nullptr;
    switch (page) {
    case Page::pgIntro: target = w_.control(Control::cbBackup); break;
    case Page::pgDbConfig:
        // The first field that is visible and enabled wins: the server field, else the file field.
        // isVisibleTo also takes a hidden group box around the field into account, but not whether
        // the window itself is on screen.
        for (Control field : {Control::edtResult, Control::edtDataBaseFile})
            if (QWidget* w = w_.control(field); w && w->isVisibleTo(&w_) && w->isEnabled()) {
                target = w;
                break;
            }
        break;
    case Page::pgUpdateInfo: target = w_.buttons_[btnFinish]; break;
    default: target = w_.buttons_[btnCancel]; break;
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void QtWindowView::SetButtonCaption(int button, const std::string& caption)
{
    // The window has seven buttons, 0 to 6; any other index is ignored.
    if (button >= 0 && button < 7)
        w_.buttons_[button]->setText(q(caption));
}

void QtWindowView::SetNextEnabled(bool enabled)
{
    w_.buttons_[btnNext]->setEnabled(enabled);
}

void QtWindowView::SetText(Control name, const std::string& text)
{
    // The widget's type decides which property holds its text; a group box has a title instead.
    // Bars and lists match none of the casts and stay unchanged.
    QWidget* w = w_.control(name);
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(q(text));
    else if (auto* c = qobject_cast<QCheckBox*>(w))
        c->setText(q(text));
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(q(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(q(text));
}

std::string QtWindowView::Text(Control name) const
{
    // The casts must cover the same types as SetText, or a text that was set would read back as
    // empty.
    QWidget* w = w_.control(name);
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w))
        text = l->text();
    else if (auto* c = qobject_cast<QCheckBox*>(w))
        text = c->text();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        text = e->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        text = g->title();
    return text.toUtf8().toStdString();
}

void QtWindowView::SetVisible(Control name, bool visible)
{
    if (QWidget* w = w_.control(name))
        w->setVisible(visible);
}

bool QtWindowView::Checked(Control name) const
{
    auto* box = qobject_cast<QCheckBox*>(w_.control(name));
    return box && box->isChecked();
}

void QtWindowView::SetProgress(Control name, int position)
{
    // QProgressBar ignores a value outside its range, so 130 would leave the bar where it was;
    // clamped, it shows 100.
    if (auto* b = qobject_cast<QProgressBar*>(w_.control(name)))
        b->setValue(std::clamp(position, 0, 100));
}

void QtWindowView::ClearList(Control name)
{
    if (auto* list = qobject_cast<QListWidget*>(w_.control(name)))
        list->clear();
}

void QtWindowView::AddListLine(Control name, const std::string& line)
{
    if (auto* list = qobject_cast<QListWidget*>(w_.control(name)))
        list->addItem(q(line));
}

void QtWindowView::ProcessMessages()
{
    // Handles what is pending, clicks and keys included, so a button's handler can run inside this
    // call before the caller goes on.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

MsgResult QtWindowView::MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons)
{
    const QMessageBox::Icon shown = icon == MsgIcon::Error ? QMessageBox::Critical
        : icon == MsgIcon::Warning                         ? QMessageBox::Warning
                                                           : QMessageBox::Question;
    // Before the first page the window is hidden, and the box then stands without a parent.
    QMessageBox box(shown, QApplication::applicationName(), q(text), QMessageBox::NoButton,
                    w_.isVisible() ? &w_ : nullptr);
    box.setObjectName("MessageBox");
    switch (buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QString::fromUtf8(str::BtnYes));
        box.button(QMessageBox::No)->setText(QString::fromUtf8(str::BtnNo));
        box.setEscapeButton(QMessageBox::No);
        // The only yes/no question stops work: a reflexive Enter must not answer it.
        box.setDefaultButton(QMessageBox::No);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.button(QMessageBox::Cancel)->setText(QString::fromUtf8(str::BtnCancelPlain));
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Ok: return MsgResult::Ok;
    // A box closed without one of its buttons, as when the window's endProgram rejects it, counts
    // as No or Cancel, so that it never passes for consent.
    default: return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
    }
}

void QtWindowView::DetailedError(const std::string& text, const std::string& details)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), q(text), QMessageBox::Ok,
                    w_.isVisible() ? &w_ : nullptr);
    box.setObjectName("MessageBox");
    box.setDetailedText(q(details)); // Qt names its button "Details ...", in German with Qt's translations
    box.exec();
}

void QtWindowView::ShowDbError(int32_t code, const std::vector<std::string>& errorMessage,
                               const std::vector<std::string>& sqlMessage, const std::vector<std::string>& sql)
{
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function.
    rv::ShowDbError(w_.isVisible() ? &w_ : nullptr, code, errorMessage, sqlMessage, sql);
}

bool QtWindowView::ChooseComputer(std::string& name)
{
    bool ok = false;
    const QString chosen
        = QInputDialog::getText(&w_, QString::fromUtf8(str::FrameServerDialog), QString::fromUtf8(str::ServerPrompt),
                                QLineEdit::Normal, QString(), &ok);
    // Blanks alone count as a cancel, and `name` is written only on success: " srv " gives "srv",
    // "  " leaves the caller's value as it was.
    if (!ok || chosen.trimmed().isEmpty())
        return false;
    name = chosen.trimmed().toUtf8().toStdString();
    return true;
}

bool QtWindowView::ChooseDatabaseFile(std::string& fileName)
{
    const QString file = ChooseFile(&w_, QString::fromUtf8(str::FrameDatabaseFile), "Firebird (*.fdb *.gdb)");
    if (file.isEmpty())
        return false;
    fileName = file.toUtf8().toStdString();
    return true;
}

void QtWindowView::RequestTerminate()
{
    // Queued, so that the handler now running returns to the event loop before the quit is carried
    // out.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void QtWindowView::CloseWindow()
{
    // Set before close(), because closeEvent accepts at once when it sees the flag; without it the
    // close would go back to the controller as a new request. When closeEvent itself led here, it
    // reads the flag after the controller returns.
    w_.closing_ = true;
    w_.close();
}

} // namespace rv
