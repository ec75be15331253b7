/*
 * Fills the wizard's view with its opening texts in one pass: caption, page titles, labels and
 * buttons. Tables pair pages and controls with their strings, and short loops hand them to the
 * view. Nothing is read back, so a second call would put the placeholders over whatever a run has
 * written since.
 */
#include "app/wizard/PageTexts.h"

#include "support/ResourceStrings.h"
#include "support/VersionInfo.h"

#include <utility>

namespace rv {

void ShowPageTexts(WizardView& view_)
{
    {
        // A title T and a file version 1.2 give "T [ 1.2 ]"; the std::string on the left makes +
        // join text.
        const TvlVersionInfo info;
        view_.SetWindowCaption(std::string(str::AppTitle) + " [ " + info.FileVersion + " ]");
    }
    struct PageTexts {
        Page page;
        const char* title;
        const char* subtitle;
    };
    // pgInfo is the one page here without a title of its own: it gets the placeholder and an empty
    // subtitle.
    for (const PageTexts& p : {PageTexts{Page::pgIntro, str::IntroTitle, str::IntroSubtitle},
                               PageTexts{Page::pgDbConfig, str::DbConfigTitle, str::DbConfigSubtitle},
                               PageTexts{Page::pgUpdateInfo, str::UpdateInfoTitle, str::UpdateInfoSubtitle},
                               PageTexts{Page::pgProgress, str::ProgressTitle, str::ProgressSubtitle},
                               PageTexts{Page::pgDBCheck, str::DBCheckTitle, str::DBCheckSubtitle},
                               PageTexts{Page::pgInfo, str::Placeholder, ""}}) {
        view_.SetPageTitle(p.page, p.title);
        view_.SetPageSubtitle(p.page, p.subtitle);
    }
    const std::pair<Control, const char*> labels[] = {
        {Control::lblStepinfo, str::IntroStepinfo},      {Control::cbBackup, str::IntroBackup},
        {Control::cbNoUser, str::IntroNoUser},           {Control::lblCurDataVersion, str::CurDataVersion},
        {Control::lblUpdateFiles, str::UpdateFiles},     {Control::lblFileProgress, str::FileProgress},
        {Control::lblTotalProgress, str::TotalProgress}, {Control::lblDBCheck, str::DBCheckLabel},
        {Control::lblProgress, str::DBCheckProgress},    {Control::lblMsgClose, str::MsgClose},
    };
    for (const auto& [control, text] : labels)
        view_.SetText(control, text);
    // lblStartTime and lblEndTime get the placeholder here and are hidden below, so their real
    // texts must be set before they are shown.
    for (Control control :
         {Control::lblCurDataVers1, Control::lblImportVers, Control::lblImportCaption, Control::lblImportGroup,
          Control::lblImportInfo, Control::lblDBCheckInfo, Control::lblMsg, Control::lblStartTime, Control::lblEndTime})
        view_.SetText(control, str::Placeholder);
    view_.SetText(Control::lblWholeRun, ""); // said once the run's first version begins
    view_.SetVisible(Control::lblStartTime, false);
    view_.SetVisible(Control::lblEndTime, false);
    view_.SetButtonCaption(btnBack, str::BtnBack);
    view_.SetButtonCaption(btnNext, str::BtnNext);
    view_.SetButtonCaption(btnFinish, str::BtnFinish);
    view_.SetButtonCaption(btnCancel, str::BtnCancel);
    // The caption comes from BtnSingleUser, so the control's name does not tell what the user
    // reads on it.
    view_.SetButtonCaption(btnHelp, str::BtnSingleUser);
}

} // namespace rv
