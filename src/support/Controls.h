#pragma once
#include <string_view>

namespace rv {

// The wizard's six pages, in their fixed order.
enum class Page {
    pgIntro = 0,
    pgDbConfig,
    pgUpdateInfo,
    pgProgress,
    pgDBCheck,
    pgInfo
};
constexpr int kPageCount = 6;

// Navigation buttons by index, as the wizard addresses them.
enum WizardButton {
    btnStart = 0,
    btnLast,
    btnBack,
    btnNext,
    btnFinish,
    btnCancel,
    btnHelp
};

// The controls of the pages that the program addresses, by the names they carry in the window.
// A misspelt control is a compile error, not a text that silently goes nowhere.
enum class Control {
    // intro
    lblStepinfo,
    cbBackup,
    cbNoUser,
    // location frame
    pnlInfo,
    lblErrorMsg,
    lblErrorMsg2,
    gbEdit,
    edtResult,
    btnServer,
    gbDataBaseFile,
    Label1,
    edtDataBaseFile,
    btnFolder,
    // update info
    lblCurDataVersion,
    lblCurDataVers1,
    lblUpdateFiles,
    JvInstallLabel,
    // progress
    lblImportVers,
    lblImportCaption,
    lblImportGroup,
    lblImportInfo,
    lblFileProgress,
    SingleStep,
    lblTotalProgress,
    AllSteps,
    lblWholeRun,
    // reconciliation
    lblDBCheck,
    lblDBCheckInfo,
    lblProgress,
    DBStep,
    // information
    lblMsg,
    lblMsgClose,
    lblStartTime,
    lblEndTime,
};

constexpr std::string_view ControlName(Control control)
{
    switch (control) {
    case Control::lblStepinfo: return "lblStepinfo";
    case Control::cbBackup: return "cbBackup";
    case Control::cbNoUser: return "cbNoUser";
    case Control::pnlInfo: return "pnlInfo";
    case Control::lblErrorMsg: return "lblErrorMsg";
    case Control::lblErrorMsg2: return "lblErrorMsg2";
    case Control::gbEdit: return "gbEdit";
    case Control::edtResult: return "edtResult";
    case Control::btnServer: return "btnServer";
    case Control::gbDataBaseFile: return "gbDataBaseFile";
    case Control::Label1: return "Label1";
    case Control::edtDataBaseFile: return "edtDataBaseFile";
    case Control::btnFolder: return "btnFolder";
    case Control::lblCurDataVersion: return "lblCurDataVersion";
    case Control::lblCurDataVers1: return "lblCurDataVers1";
    case Control::lblUpdateFiles: return "lblUpdateFiles";
    case Control::JvInstallLabel: return "JvInstallLabel";
    case Control::lblImportVers: return "lblImportVers";
    case Control::lblImportCaption: return "lblImportCaption";
    case Control::lblImportGroup: return "lblImportGroup";
    case Control::lblImportInfo: return "lblImportInfo";
    case Control::lblFileProgress: return "lblFileProgress";
    case Control::SingleStep: return "SingleStep";
    case Control::lblTotalProgress: return "lblTotalProgress";
    case Control::lblWholeRun: return "lblWholeRun";
    case Control::AllSteps: return "AllSteps";
    case Control::lblDBCheck: return "lblDBCheck";
    case Control::lblDBCheckInfo: return "lblDBCheckInfo";
    case Control::lblProgress: return "lblProgress";
    case Control::DBStep: return "DBStep";
    case Control::lblMsg: return "lblMsg";
    case Control::lblMsgClose: return "lblMsgClose";
    case Control::lblStartTime: return "lblStartTime";
    case Control::lblEndTime: return "lblEndTime";
    }
    return "";
}

} // namespace rv
