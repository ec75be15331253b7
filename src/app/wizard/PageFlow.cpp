/*
 * Moves the wizard from page to page: step looks for the nearest enabled page, and SetActivePage
 * shows it and sets its Next button.
 */
#include "app/wizard/PageFlow.h"

namespace rv {

void PageFlow::SetActivePage(Page page)
{
    if (!PageEnabled(page))
        return;
    active_ = page;
    view_.ShowPage(page);
    view_.SetNextEnabled(page != Page::pgIntro
                         || (view_.Checked(Control::cbBackup) && view_.Checked(Control::cbNoUser)));
}

bool PageFlow::step(int direction)
{
    // With index 1 disabled, Next from 0 lands on 2; Back from 0 starts at -1, so the loop ends at
    // once.
    for (int i = static_cast<int>(active_.load()) + direction; i >= 0 && i < kPageCount; i += direction)
        if (enabled_[i]) {
            SetActivePage(static_cast<Page>(i));
            return true;
        }
    return false;
}

bool PageFlow::Next()
{
    return step(+1);
}

bool PageFlow::Back()
{
    return step(-1);
}

void PageFlow::UpdateIntroGate()
{
    if (active_ == Page::pgIntro)
        view_.SetNextEnabled(view_.Checked(Control::cbBackup) && view_.Checked(Control::cbNoUser));
}

} // namespace rv
