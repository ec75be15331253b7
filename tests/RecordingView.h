/*
 * Lets tests drive the wizard's controller without a window. What the controller says lands in
 * public fields: captions, texts and visibility keep the last value, while shown pages, progress,
 * message boxes and errors keep the whole sequence. Questions return at once with what the test
 * put into the fields beforehand, and a hook in ProcessMessages lets a test step in while the
 * controller is at work. Report keeps its empty base body, so run events leave no trace here.
 */
#pragma once
#include "support/WizardView.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rv::test {

// A view that remembers what the controller told it, by the controls' names, and answers its
// questions from a script.
class RecordingView : public WizardView {
public:
    std::string caption;
    std::map<Page, std::string> titles, subtitles;
    std::vector<Page> shownPages;
    std::map<int, std::string> buttons;
    bool nextEnabled = false;
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> visible;
    // Filled by the test, since the controller has no call that ticks a box; a control without an
    // entry counts as unchecked.
    std::map<std::string, bool> checked;
    // Every position in order, so a test can check how a bar moved and not just where it stopped.
    std::map<std::string, std::vector<int>> progress;
    std::map<std::string, std::vector<std::string>> lists;

    struct Box {
        std::string text;
        MsgIcon icon;
        MsgButtons buttons;
    };
    std::vector<Box> boxes;
    std::vector<std::string> warnings;
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }
    std::deque<MsgResult> answers; // answers to the next message boxes; OK/Yes/... when empty
    MsgResult defaultAnswer = MsgResult::Ok;

    struct DbError {
        int32_t code;
        std::vector<std::string> errorMessage, sqlMessage, sql;
    };
    std::vector<DbError> dbErrors;
    int processCount = 0;
    std::function<void()> onProcessMessages; // what the "user" does while the window handles input
    bool terminateRequested = false, windowClosed = false;
    std::string computerName, databaseFile;

    void SetWindowCaption(const std::string& c) override { caption = c; }
    void SetPageTitle(Page p, const std::string& t) override { titles[p] = t; }
    void SetPageSubtitle(Page p, const std::string& t) override { subtitles[p] = t; }
    void ShowPage(Page p) override { shownPages.push_back(p); }
    void SetButtonCaption(int b, const std::string& c) override { buttons[b] = c; }
    void SetNextEnabled(bool e) override { nextEnabled = e; }
    void SetText(Control c, const std::string& t) override { texts[name(c)] = t; }
    std::string Text(Control c) const override
    {
        // Looked up with find, so asking adds no entry. A text may come from SetText or, as a
        // user's input, from the test writing into the map; one that was never set reads as empty.
        const auto it = texts.find(name(c));
        return it == texts.end() ? std::string() : it->second;
    }
    void SetVisible(Control c, bool v) override { visible[name(c)] = v; }
    bool Checked(Control c) const override
    {
        const auto it = checked.find(name(c));
        return it != checked.end() && it->second;
    }
    void SetProgress(Control bar, int position) override { progress[name(bar)].push_back(position); }
    // The index operator creates a missing entry, so a list that was cleared is present and empty,
    // while one never touched is absent.
    void ClearList(Control c) override { lists[name(c)].clear(); }
    void AddListLine(Control c, const std::string& line) override { lists[name(c)].push_back(line); }
    void ProcessMessages() override
    {
        // Counted before the hook runs, so the hook sees 1 on the first call and can act at a
        // chosen one.
        ++processCount;
        if (onProcessMessages)
            onProcessMessages();
    }
    MsgResult MessageBox(const std::string& text, MsgIcon icon, MsgButtons b) override
    {
        // Recorded before an answer is chosen, so every box appears here, whether its answer was
        // scripted or the default.
        boxes.push_back({text, icon, b});
        if (!answers.empty()) {
            // Scripted answers are returned as they stand, without a check against the box's
            // buttons.
            const MsgResult r = answers.front();
            answers.pop_front();
            return r;
        }
        // Ok is no answer to a yes/no question, so the untouched default becomes Yes there. A test
        // that sets the default to another result gets that result for both kinds of box.
        if (b == MsgButtons::YesNo)
            return defaultAnswer == MsgResult::Ok ? MsgResult::Yes : defaultAnswer;
        return defaultAnswer;
    }
    void ShowDbError(int32_t code, const std::vector<std::string>& e, const std::vector<std::string>& s,
                     const std::vector<std::string>& q) override
    {
        dbErrors.push_back({code, e, s, q});
    }
    bool ChooseComputer(std::string& name) override
    {
        // Overwritten even when the result is false: an empty prepared name stands for a cancelled
        // chooser. The file chooser below works the same way.
        name = computerName;
        return !name.empty();
    }
    bool ChooseDatabaseFile(std::string& file) override
    {
        file = databaseFile;
        return !file.empty();
    }
    static std::string name(Control c) { return std::string(ControlName(c)); }
    void RequestTerminate() override { terminateRequested = true; }
    void CloseWindow() override { windowClosed = true; }
};

} // namespace rv::test
