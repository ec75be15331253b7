#pragma once
#include "support/WizardView.h"

#include <atomic>

namespace rv {

// The wizard's pages: which is active, which may be reached, and the way forward and back between
// them, shown on the view as they change. The location page is disabled until start-up finds no
// installation or no connection.
//
// Thread contract: ActivePage and PageEnabled from any thread; the rest on the thread that runs
// the controller's handlers (the window's, or the worker's while it runs one).
class PageFlow {
public:
    explicit PageFlow(WizardView& view) : view_(view) {}

    Page ActivePage() const { return active_; }
    bool PageEnabled(Page page) const { return enabled_[static_cast<int>(page)]; }
    void SetPageEnabled(Page page, bool enabled) { enabled_[static_cast<int>(page)] = enabled; }
    // Makes the page active and shows it; ignored for a disabled page.
    void SetActivePage(Page page);
    // To the next or the previous page that is enabled; false where there is none.
    bool Next();
    bool Back();
    // The intro's Next waits for both of its boxes.
    void UpdateIntroGate();

private:
    bool step(int direction);

    WizardView& view_;
    std::atomic<Page> active_{Page::pgIntro};
    std::atomic<bool> enabled_[kPageCount] = {true, false, true, true, true, true};
};

} // namespace rv
