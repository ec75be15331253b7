#pragma once
#include "app/wizard/RunControl.h"
#include "support/WizardView.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace rv {

// The thread that owns the window: work is handed to it, and it is known when we are on it.
class UiThread {
public:
    virtual ~UiThread() = default;
    // Runs `task` on the window's thread, later; never waits.
    virtual void Post(std::function<void()> task) = 0;
    virtual bool IsCurrent() const = 0;
};

// The one place where the run's calls to the person cross from the worker thread to the window's
// thread. On the window's thread every call goes straight to the window. From the worker, what
// only shows something is handed over and not waited for; what asks (a question, a text, a box)
// waits for the answer. The cancel question is asked on the window's thread while the worker goes
// on: the worker pauses at its next check point until it is answered, and a question of the
// worker's own waits until then, so two boxes never stack; when the answer was Yes the worker's
// question is not asked and counts as Cancel (the run control says whether a cancel stands).
// Which question is open is the bridge's own, under its own lock.
//
// Thread contract: the WizardView members may be called from the window's thread and from the
// worker; Shutdown on the window's thread; QuestionOpen and WorkerWaiting from any thread.
class ViewBridge : public WizardView {
public:
    ViewBridge(WizardView& window, UiThread& ui, RunControl& control) : window_(window), ui_(ui), control_(control) {}

    // The window is gone: nothing more is shown, and every question answers as its close box would.
    void Shutdown();
    // A question (the window's or the worker's) is open.
    bool QuestionOpen() const;
    // The worker waits at its check point while a question of the window is open.
    bool WorkerWaiting() const;

    void SetWindowCaption(const std::string& caption) override;
    void SetPageTitle(Page page, const std::string& title) override;
    void SetPageSubtitle(Page page, const std::string& subtitle) override;
    void ShowPage(Page page) override;
    void SetButtonCaption(int button, const std::string& caption) override;
    void SetNextEnabled(bool enabled) override;
    void SetText(Control control, const std::string& text) override;
    std::string Text(Control control) const override;
    void SetVisible(Control control, bool visible) override;
    bool Checked(Control control) const override;
    void SetProgress(Control bar, int position) override;
    void ClearList(Control control) override;
    void AddListLine(Control control, const std::string& line) override;
    // On the worker: the check point, where it waits while a question of the window is open.
    void ProcessMessages() override;
    MsgResult MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) override;
    void DetailedError(const std::string& text, const std::string& details) override;
    void ShowDbError(int32_t code, const std::vector<std::string>& errorMessage,
                     const std::vector<std::string>& sqlMessage, const std::vector<std::string>& sql) override;
    bool ChooseComputer(std::string& name) override;
    bool ChooseDatabaseFile(std::string& fileName) override;
    void ShowWarning(const std::string& text) override;
    void RequestTerminate() override;
    void CloseWindow() override;

private:
    // Shows on the window's thread: at once there, handed over from the worker.
    void show(std::function<void(WizardView&)> call);
    // Asks on the window's thread and waits for the answer; `closed` when the window is gone.
    template <typename R>
    R ask(std::function<R(WizardView&)> call, R closed) const;
    // A question of the worker: after the window's own, and not at all once the run is cancelled.
    template <typename R>
    R workerQuestion(std::function<R(WizardView&)> call, R cancelled);
    // One of the window's choosers, asked on its thread.
    bool choose(bool (WizardView::*chooser)(std::string&), std::string& chosen);

    // The one question that may be open, and the window's end; the worker waits on it.
    class QuestionSlot {
    public:
        bool OpenForWindow(); // false while one is open
        bool OpenForWorker(); // waits until none is open; false once the window is gone
        void Close();
        bool Open() const;
        void WaitWhileOpen(); // the worker's check point
        bool WorkerWaiting() const;
        void Gone();
        bool IsGone() const;
        // Runs `change` under the lock and wakes every waiter; WaitUntil waits until `done` holds
        // or the window is gone, and says whether it holds. For the answers handed back.
        void Publish(const std::function<void()>& change);
        bool WaitUntil(const std::function<bool()>& done);

    private:
        bool waitWhileOpen(std::unique_lock<std::mutex>& lock); // false once the window is gone
        bool read(const bool& flag) const; // under the lock
        mutable std::mutex mutex_;
        std::condition_variable changed_;
        bool open_ = false;
        bool workerWaiting_ = false;
        bool gone_ = false;
    };

    WizardView& window_;
    UiThread& ui_;
    RunControl& control_;
    mutable QuestionSlot slot_;
};

} // namespace rv
