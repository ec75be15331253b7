#pragma once
#include "support/Controls.h"
#include "support/RunEvent.h"
#include "support/RunPort.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rv {

// What the controller needs of a window. Every text is UTF-8. The Qt window and the console of the
// unattended mode implement it; tests record what it is told.
class WizardView {
public:
    virtual ~WizardView() = default;

    virtual void SetWindowCaption(const std::string& caption) = 0;
    virtual void SetPageTitle(Page page, const std::string& title) = 0;
    virtual void SetPageSubtitle(Page page, const std::string& subtitle) = 0;
    // The controller keeps the page flow; the view shows the page it is told.
    virtual void ShowPage(Page page) = 0;
    virtual void SetButtonCaption(int button, const std::string& caption) = 0;
    virtual void SetNextEnabled(bool enabled) = 0;

    virtual void SetText(Control control, const std::string& text) = 0;
    virtual std::string Text(Control control) const = 0;
    virtual void SetVisible(Control control, bool visible) = 0;
    virtual bool Checked(Control control) const = 0;
    virtual void SetProgress(Control bar, int position) = 0;
    virtual void ClearList(Control control) = 0;
    virtual void AddListLine(Control control, const std::string& line) = 0;

    // Lets the window handle pending input (clicks, close requests) and repaint.
    virtual void ProcessMessages() = 0;
    virtual MsgResult MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) = 0;
    // An error message whose `details` (the engine's own text) stay behind a button where the view
    // has one; elsewhere they follow the text.
    virtual void DetailedError(const std::string& text, const std::string& details)
    {
        MessageBox(details.empty() ? text : text + "\n\n" + details, MsgIcon::Error, MsgButtons::Ok);
    }
    virtual void ShowDbError(int32_t code, const std::vector<std::string>& errorMessage,
                             const std::vector<std::string>& sqlMessage, const std::vector<std::string>& sql)
        = 0;
    // The computer chooser and the database file chooser of the location page; false when cancelled.
    virtual bool ChooseComputer(std::string& name) = 0;
    virtual bool ChooseDatabaseFile(std::string& fileName) = 0;

    // What the run reports as it goes (RunEvent.h); the console follows it, the window has its bars.
    virtual void Report(const RunEvent&) {}
    // An error that leaves the run's outcome as it is; the unattended output prints it.
    virtual void ShowWarning(const std::string&) {}

    // The program is to end once control is back in the event loop.
    virtual void RequestTerminate() = 0;
    // The window goes away now (the program ends when the work under it has returned).
    virtual void CloseWindow() = 0;
};

} // namespace rv
