#pragma once
#include "app/cli/ProgressLine.h"
#include "support/WizardView.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rv {

// The view of the unattended mode: prints what the pages would show, answers the questions as
// the command line says, and at the points where the window would handle input asks whether the
// program is to end (a termination signal), which ends it as a confirmed cancel.
class ConsoleView : public WizardView {
public:
    ConsoleView(std::FILE* out, std::FILE* err, bool skipBadFields);

    std::function<bool()> endRequested; // whether the program is asked to end
    std::function<void()> onEnd; // the controller's end request
    std::function<void(const RunEvent&)> onEvent; // every event of the run, and each warning, as it comes

    void SetWindowCaption(const std::string& caption) override;
    void SetPageTitle(Page page, const std::string& title) override { titles_[page] = title; }
    void SetPageSubtitle(Page, const std::string&) override {}
    void ShowPage(Page page) override;
    void SetButtonCaption(int, const std::string&) override {}
    void SetNextEnabled(bool) override {}
    void SetText(Control control, const std::string& text) override;
    std::string Text(Control control) const override;
    void SetVisible(Control, bool) override {}
    bool Checked(Control) const override { return true; } // the --confirm-... flags
    void SetProgress(Control bar, int position) override;
    void ClearList(Control) override {}
    void AddListLine(Control control, const std::string& line) override;
    void ProcessMessages() override;
    MsgResult MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) override;
    void ShowDbError(int32_t code, const std::vector<std::string>& errorMessage,
                     const std::vector<std::string>& sqlMessage, const std::vector<std::string>& sql) override;
    bool ChooseComputer(std::string&) override { return false; }
    bool ChooseDatabaseFile(std::string&) override { return false; }
    void ShowWarning(const std::string& text) override;
    void Report(const RunEvent& event) override;
    void RequestTerminate() override { terminateRequested_ = true; }
    void CloseWindow() override {}

    bool terminateRequested() const { return terminateRequested_; }
    // The final page: its title, its text and the lines of a finished run's times.
    void PrintFinalPage(std::FILE* to, const std::string& title, const std::string& text,
                        const std::vector<std::string>& timeLines);

private:
    // A line redrawn in place on the terminal ends: it is cleared, so that what follows stands alone.
    void endProgressLine();
    void redraw(const std::string& text);
    std::size_t columns() const; // the terminal's width less one, 79 where it says none
    void showLoadProgress(const LoadProgress& progress);

    std::FILE* out_;
    std::FILE* err_;
    bool skipBadFields_;
    bool terminal_;
    bool progressOpen_ = false;
    bool terminateRequested_ = false;
    Page lastPage_ = Page::pgIntro;
    std::string caption_;
    std::map<Page, std::string> titles_;
    std::map<Control, std::string> texts_;
    std::map<Control, std::string> initialTexts_; // the first text of each control: the page's own
    std::map<Control, int> progress_;
    std::map<Control, int> tenthShown_; // off a terminal: the last tenth of each bar printed
    ProgressLine loadProgress_;
    bool loading_ = false; // a data file is loading: its progress is the progress line's
};

} // namespace rv
