#pragma once
// support/ — the bottom layer, with no dependency of its own: paths, text and whole numbers, the
// version resource, the controls and state of the wizard, the ports through which the controller and
// the subsystems reach the person (WizardView, RunPort), and the resource table of every text.
#include "support/Controls.h"
#include "support/ImportState.h"
#include "support/RunEvent.h"

#include <exception>
#include <string>

namespace rv {

enum class MsgIcon {
    Error,
    Confirmation,
    Warning
};
enum class MsgButtons {
    Ok,
    YesNo,
    OkCancel
};
enum class MsgResult {
    Ok,
    Cancel,
    Yes,
    No
};

// What a subsystem of the update (version gate, import run, loader, script step, reconciliation)
// may do with the person in front of the wizard: show a label or a list line, move a bar, ask a
// question, let the window handle pending input. The run's state is part of it: a cancel arrives
// as a state that is no longer the working one, and a subsystem enters a failure state through it.
// Every text is UTF-8.
class RunPort {
public:
    virtual ~RunPort() = default;
    virtual void ShowText(Control label, const std::string& text) = 0;
    virtual void ShowProgress(Control bar, int percent) = 0;
    virtual void ClearList(Control list) = 0;
    virtual void AddListLine(Control list, const std::string& line) = 0;
    virtual MsgResult Ask(const std::string& text, MsgIcon icon, MsgButtons buttons) = 0;
    virtual void ProcessEvents() = 0;
    // Cheap enough for every line, block and statement: where the run pauses for a question of the
    // window, and takes a cancel confirmed meanwhile.
    virtual void Checkpoint() {}
    virtual TImportState State() const = 0;
    virtual void SetState(TImportState state) = 0;

    // How far the run is, for a reader that follows it (the console's progress line, the event
    // stream); the window shows its bars instead.
    virtual void Report(const RunEvent&) {}
    // A line of the run log (what was done, with figures); nothing the person sees.
    virtual void Log(const std::string& line) = 0;
    // An error that does not change the run's outcome (an initialisation procedure, a configuration
    // value): the run log and the unattended output get it.
    virtual void Warn(const std::string& text) = 0;
    // Why the run is about to enter a failure state: shown with the final page, and logged.
    virtual void SetCause(const std::string& cause) = 0;
    // The error is the run being stopped, not a failure: a statement cancelled through the engine,
    // or the connection aborted after a termination signal. The run then ends as cancelled.
    virtual bool Stopped(const std::exception_ptr& error) const = 0;
};

} // namespace rv
