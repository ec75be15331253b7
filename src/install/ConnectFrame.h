#pragma once
#include "install/InstallInfo.h"
#include "support/WizardView.h"

#include <cstdint>
#include <string>

namespace rv {

// The database location frame of the location page: single-user file or server, its messages and
// its two choosers. Its controls live in the view and are addressed by name.
class TFBConnectFrame {
public:
    explicit TFBConnectFrame(WizardView& view);

    void SetLocal(bool local);
    bool Local() const { return local_; }
    void SetMode(InstallMode mode);
    InstallMode Mode() const { return mode_; }
    std::string ServerName() const { return view_.Text(Control::edtResult); }
    std::string DatabaseFile() const { return view_.Text(Control::edtDataBaseFile); }
    // Checks the entries and shows the message of a failed check.
    bool Validate();
    void btnServerClick();
    void btnFolderClick();

private:
    WizardView& view_;
    bool local_ = false;
    InstallMode mode_ = InstallMode::None;
};

} // namespace rv
