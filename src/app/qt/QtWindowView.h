#pragma once
#include "support/WizardView.h"

namespace rv {

class QtWizardWindow;

// The window as the controller sees it: the WizardView of its pages, labels, bars, lists, buttons
// and boxes, each call done on the window's widgets at once.
//
// Thread contract: every member on the window's thread; the worker's calls come through the bridge.
class QtWindowView : public WizardView {
public:
    explicit QtWindowView(QtWizardWindow& window) : w_(window) {}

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
    void ProcessMessages() override;
    MsgResult MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) override;
    void DetailedError(const std::string& text, const std::string& details) override;
    void ShowDbError(int32_t code, const std::vector<std::string>& errorMessage,
                     const std::vector<std::string>& sqlMessage, const std::vector<std::string>& sql) override;
    bool ChooseComputer(std::string& name) override;
    bool ChooseDatabaseFile(std::string& fileName) override;
    void RequestTerminate() override;
    void CloseWindow() override;

private:
    // The focus goes where the page is worked, once the controller has set the page up.
    void focusPage(Page page);

    QtWizardWindow& w_;
};

} // namespace rv
