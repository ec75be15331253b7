#include "install/ConnectFrame.h"

#include "app/ResourceStrings.h"

namespace rv {

TFBConnectFrame::TFBConnectFrame(WizardView& view) : view_(view)
{
    view_.SetVisible("lblErrorMsg", false);
    view_.SetVisible("lblErrorMsg2", false);
    view_.SetVisible("gbDataBaseFile", false);
    view_.SetText("Label1", str::FrameDatabaseFile);
    view_.SetText("gbEdit", str::FrameServerGroup);
}

void TFBConnectFrame::SetLocal(bool local)
{
    local_ = local;
    view_.SetVisible("btnFolder", local);
    view_.SetVisible("gbEdit", !local);
    if (local) {
        view_.SetText("lblErrorMsg", str::FrameFileMissing);
    } else {
        view_.SetText("gbEdit", str::FrameServerGroup);
        view_.SetText("lblErrorMsg", str::FrameServerMissing);
        view_.SetText("lblErrorMsg2", str::FramePathMissing);
    }
}

void TFBConnectFrame::SetMode(int32_t mode)
{
    mode_ = mode;
    if (!local_ && mode == 4)
        view_.SetVisible("gbDataBaseFile", true);
}

bool TFBConnectFrame::Validate()
{
    auto show = [&](bool first, bool second) {
        view_.SetVisible("lblErrorMsg", first);
        view_.SetVisible("lblErrorMsg2", second);
    };
    if (!local_ && ServerName().empty()) {
        show(true, false);
        return false;
    }
    if (!local_ && mode_ == 4 && DatabaseFile().empty()) {
        show(false, true);
        return false;
    }
    if (local_ && DatabaseFile().empty()) {
        show(true, false);
        return false;
    }
    show(false, false);
    return true;
}

void TFBConnectFrame::btnServerClick()
{
    std::string name;
    if (view_.ChooseComputer(name))
        view_.SetText("edtResult", name);
}

void TFBConnectFrame::btnFolderClick()
{
    std::string file;
    if (view_.ChooseDatabaseFile(file))
        view_.SetText("edtDataBaseFile", file);
}

} // namespace rv
