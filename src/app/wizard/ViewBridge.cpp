/*
 * Lets the run work a window from another thread by turning its calls into tasks for the window's
 * thread. Calls that only show go through show(); calls with a result go through ask(), which
 * blocks the worker until the task publishes an answer. The worker's boxes also take the question
 * slot first, in workerQuestion(). One mutex and condition variable serve the slot's waits, so a
 * change that can end a wait goes through Publish().
 */
#include "app/wizard/ViewBridge.h"

#include <memory>
#include <optional>

namespace rv {

// Takes the flag by reference so that it is loaded with the mutex held; passed by value it would
// be read before the lock.
bool ViewBridge::QuestionSlot::read(const bool& flag) const
{
    const std::lock_guard lock(mutex_);
    return flag;
}

bool ViewBridge::QuestionSlot::OpenForWindow()
{
    const std::lock_guard lock(mutex_);
    if (open_)
        return false;
    open_ = true;
    return true;
}

// The lock is released while waiting and held again on return, so OpenForWorker() can take the
// slot before the window does. gone_ ends the wait even while open_ is still true, hence the
// result.
bool ViewBridge::QuestionSlot::waitWhileOpen(std::unique_lock<std::mutex>& lock)
{
    workerWaiting_ = true;
    changed_.wait(lock, [&] { return !open_ || gone_; });
    workerWaiting_ = false;
    return !gone_;
}

bool ViewBridge::QuestionSlot::OpenForWorker()
{
    std::unique_lock lock(mutex_);
    if (!waitWhileOpen(lock))
        return false;
    open_ = true; // the window asks no question of its own meanwhile
    return true;
}

void ViewBridge::QuestionSlot::Close()
{
    Publish([&] { open_ = false; });
}

bool ViewBridge::QuestionSlot::Open() const
{
    return read(open_);
}

void ViewBridge::QuestionSlot::WaitWhileOpen()
{
    std::unique_lock lock(mutex_);
    waitWhileOpen(lock);
}

bool ViewBridge::QuestionSlot::WorkerWaiting() const
{
    return read(workerWaiting_);
}

void ViewBridge::QuestionSlot::Gone()
{
    Publish([&] { gone_ = true; });
}

bool ViewBridge::QuestionSlot::IsGone() const
{
    return read(gone_);
}

// `change`, like the `done` of WaitUntil(), runs with the mutex held and must not call back into
// the slot: the mutex is not recursive.
void ViewBridge::QuestionSlot::Publish(const std::function<void()>& change)
{
    {
        const std::lock_guard lock(mutex_);
        change();
    }
    changed_.notify_all();
}

bool ViewBridge::QuestionSlot::WaitUntil(const std::function<bool()>& done)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done() || gone_; });
    // Asked again because gone_ may have ended the wait; an answer already published still counts.
    return done();
}

void ViewBridge::Shutdown()
{
    slot_.Gone();
}

bool ViewBridge::QuestionOpen() const
{
    return slot_.Open();
}

bool ViewBridge::WorkerWaiting() const
{
    return slot_.WorkerWaiting();
}

void ViewBridge::show(std::function<void(WizardView&)> call)
{
    if (ui_.IsCurrent()) {
        call(window_);
        return;
    }
    // The end is checked when the task runs, not when it is posted, so a call queued before
    // Shutdown() no longer reaches the window.
    ui_.Post([this, call = std::move(call)] {
        if (!slot_.IsGone())
            call(window_);
    });
}

template <typename R>
R ViewBridge::ask(std::function<R(WizardView&)> call, R closed) const
{
    if (ui_.IsCurrent())
        return call(window_);
    if (slot_.IsGone())
        return closed;
    // The answer is written under the slot's lock, so that the window's end wakes the wait.
    auto answer = std::make_shared<std::optional<R>>();
    // The answer is shared because the worker may return `closed` while this task is still queued
    // or inside the call; a reference to a local would then dangle. The call runs without the
    // slot's lock, which other threads can still take meanwhile.
    ui_.Post([this, call = std::move(call), answer] {
        if (slot_.IsGone())
            return;
        R value = call(window_);
        slot_.Publish([&] { *answer = std::move(value); });
    });
    if (!slot_.WaitUntil([&] { return answer->has_value(); }))
        return closed;
    return std::move(**answer);
}

template <typename R>
R ViewBridge::workerQuestion(std::function<R(WizardView&)> call, R cancelled)
{
    if (!slot_.OpenForWorker())
        return cancelled;
    // Checked only after the wait in OpenForWorker(), since a cancel may have been confirmed
    // during it. The slot is taken by now, so both outcomes must reach Close().
    const R result = control_.CancelConfirmed() ? cancelled : ask<R>(std::move(call), cancelled);
    slot_.Close();
    return result;
}

void ViewBridge::ProcessMessages()
{
    if (ui_.IsCurrent()) {
        window_.ProcessMessages();
        return;
    }
    slot_.WaitWhileOpen();
}

// On the window's thread an occupied slot refuses instead of waiting: this same thread has to run
// the worker's posted question, so a wait here would block both for good.
MsgResult ViewBridge::MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons)
{
    const MsgResult no = buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
    if (!ui_.IsCurrent())
        return workerQuestion<MsgResult>([=](WizardView& w) { return w.MessageBox(text, icon, buttons); }, no);
    // A question of the worker is on its way: its box comes first, and this request is not asked.
    if (!slot_.OpenForWindow())
        return no;
    const MsgResult result = window_.MessageBox(text, icon, buttons);
    slot_.Close();
    return result;
}

void ViewBridge::DetailedError(const std::string& text, const std::string& details)
{
    if (!ui_.IsCurrent()) {
        // The Ok only gives workerQuestion() a result to wait for; it is discarded.
        workerQuestion<MsgResult>(
            [=](WizardView& w) {
                w.DetailedError(text, details);
                return MsgResult::Ok;
            },
            MsgResult::Ok);
        return;
    }
    if (!slot_.OpenForWindow())
        return;
    window_.DetailedError(text, details);
    slot_.Close();
}

void ViewBridge::ShowDbError(int32_t code, const std::vector<std::string>& errorMessage,
                             const std::vector<std::string>& sqlMessage, const std::vector<std::string>& sql)
{
    if (ui_.IsCurrent()) {
        window_.ShowDbError(code, errorMessage, sqlMessage, sql);
        return;
    }
    workerQuestion<bool>(
        [=](WizardView& w) {
            w.ShowDbError(code, errorMessage, sqlMessage, sql);
            return true;
        },
        false);
}

void ViewBridge::SetWindowCaption(const std::string& caption)
{
    // [=] copies the string behind the reference, as the caller's may be gone when the task runs.
    show([=](WizardView& w) { w.SetWindowCaption(caption); });
}

void ViewBridge::SetPageTitle(Page page, const std::string& title)
{
    show([=](WizardView& w) { w.SetPageTitle(page, title); });
}

void ViewBridge::SetPageSubtitle(Page page, const std::string& subtitle)
{
    show([=](WizardView& w) { w.SetPageSubtitle(page, subtitle); });
}

void ViewBridge::ShowPage(Page page)
{
    show([=](WizardView& w) { w.ShowPage(page); });
}

void ViewBridge::SetButtonCaption(int button, const std::string& caption)
{
    show([=](WizardView& w) { w.SetButtonCaption(button, caption); });
}

void ViewBridge::SetNextEnabled(bool enabled)
{
    show([=](WizardView& w) { w.SetNextEnabled(enabled); });
}

void ViewBridge::SetText(Control control, const std::string& text)
{
    show([=](WizardView& w) { w.SetText(control, text); });
}

std::string ViewBridge::Text(Control control) const
{
    return ask<std::string>([=](WizardView& w) { return w.Text(control); }, std::string());
}

void ViewBridge::SetVisible(Control control, bool visible)
{
    show([=](WizardView& w) { w.SetVisible(control, visible); });
}

bool ViewBridge::Checked(Control control) const
{
    return ask<bool>([=](WizardView& w) { return w.Checked(control); }, false);
}

void ViewBridge::SetProgress(Control bar, int position)
{
    show([=](WizardView& w) { w.SetProgress(bar, position); });
}

void ViewBridge::ClearList(Control control)
{
    show([=](WizardView& w) { w.ClearList(control); });
}

void ViewBridge::AddListLine(Control control, const std::string& line)
{
    show([=](WizardView& w) { w.AddListLine(control, line); });
}

bool ViewBridge::choose(bool (WizardView::*chooser)(std::string&), std::string& chosen)
{
    // The optional inside ask() is empty until the task has run; this one is empty when the
    // chooser returned false. `chosen` is written on the caller's thread and keeps its old value
    // without a choice.
    const auto answer = ask<std::optional<std::string>>(
        [chooser](WizardView& w) -> std::optional<std::string> {
            std::string name;
            return (w.*chooser)(name) ? std::optional<std::string>(name) : std::nullopt;
        },
        std::nullopt);
    if (answer)
        chosen = *answer;
    return answer.has_value();
}

bool ViewBridge::ChooseComputer(std::string& name)
{
    return choose(&WizardView::ChooseComputer, name);
}

bool ViewBridge::ChooseDatabaseFile(std::string& fileName)
{
    return choose(&WizardView::ChooseDatabaseFile, fileName);
}

void ViewBridge::ShowWarning(const std::string& text)
{
    show([=](WizardView& w) { w.ShowWarning(text); });
}

void ViewBridge::RequestTerminate()
{
    show([](WizardView& w) { w.RequestTerminate(); });
}

void ViewBridge::CloseWindow()
{
    show([](WizardView& w) { w.CloseWindow(); });
}

} // namespace rv
