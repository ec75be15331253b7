#include "app/wizard/SignalStop.h"

#include "app/wizard/TMainFrm.h"
#include "support/ResourceStrings.h"

namespace rv {

void StopForSignal(TMainFrm& frm, bool abortConnection, const std::function<void()>& endWhileAttaching)
{
    frm.RunState().StopRequestedBySignal();
    Connection& database = frm.Subsystems().session.Database();
    // Inside the client library's attach nothing has changed, and it may wait for minutes: the
    // program ends there. The attach cannot return meanwhile, so nothing else runs beside the end.
    if (database.WhileAttaching([&] {
            frm.Log().Write(str::LogSignalWhileConnecting, RunLog::Severity::Warning);
            endWhileAttaching();
        }))
        return;
    if (abortConnection) {
        frm.Log().Write(str::LogConnectionAborted, RunLog::Severity::Warning);
        database.AbortConnection();
    } else {
        database.CancelRunningStatement();
    }
}

} // namespace rv
