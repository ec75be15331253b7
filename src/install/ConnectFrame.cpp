/*
 * Keeps the controls for a database location in step with two settings, local or server and the
 * install mode, and checks what was entered. SetLocal has to come before SetMode and Validate:
 * SetMode reads local_, and SetLocal writes the messages that Validate only shows or hides. The
 * two choosers fill the same edit fields that ServerName and DatabaseFile read back.
 */
#include "install/ConnectFrame.h"

#include "support/ResourceStrings.h"

namespace rv {

TFBConnectFrame::TFBConnectFrame(WizardView& view) : view_(view)
{
    view_.SetVisible(Control::lblErrorMsg, false);
    view_.SetVisible(Control::lblErrorMsg2, false);
    view_.SetVisible(Control::gbDataBaseFile, false);
    view_.SetText(Control::Label1, str::FrameDatabaseFile);
    view_.SetText(Control::gbEdit, str::FrameServerGroup);
}

void TFBConnectFrame::SetLocal(bool local)
{
    local_ = local;
    view_.SetVisible(Control::btnFolder, local);
    view_.SetVisible(Control::gbEdit, !local);
    if (local) {
        view_.SetText(Control::lblErrorMsg, str::FrameFileMissing);
    } else {
        view_.SetText(Control::gbEdit, str::FrameServerGroup);
        view_.SetText(Control::lblErrorMsg, str::FrameServerMissing);
        view_.SetText(Control::lblErrorMsg2, str::FramePathMissing);
    }
}

void TFBConnectFrame::SetMode(InstallMode mode)
{
    mode_ = mode;
    if (!local_ && mode == InstallMode::RavendixPro)
        view_.SetVisible(Control::gbDataBaseFile, true);
}

bool TFBConnectFrame::Validate()
{
    auto show = [&](bool first, bool second) {
        view_.SetVisible(Control::lblErrorMsg, first);
        view_.SetVisible(Control::lblErrorMsg2, second);
    };
    // lblErrorMsg holds the missing-server text here and the missing-file text in the local check
    // below, as the last SetLocal left it.
    if (!local_ && ServerName().empty()) {
        show(true, false);
        return false;
    }
    // Only RavendixPro needs a path on the server as well; in the other modes the server name is
    // enough.
    if (!local_ && mode_ == InstallMode::RavendixPro && DatabaseFile().empty()) {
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
        view_.SetText(Control::edtResult, name);
}

void TFBConnectFrame::btnFolderClick()
{
    std::string file;
    if (view_.ChooseDatabaseFile(file))
        view_.SetText(Control::edtDataBaseFile, file);
}

} // namespace rv
