#pragma once
// The connect policy: what every mode asks of a database once it is connected, before it reads or
// changes anything, in one place. The window's controller, the rehearsal and the restore call it.
#include "db/Connection.h"
#include "db/RunGuard.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rv {

// Why a connection was not admitted.
enum class Refusal {
    None,
    ShutDown, // the database is shut down (a restore that did not end, an administrator)
    InUse, // another process's embedded engine has the file: a run, as far as anyone can tell
    GuardHeld, // another run holds the run guard
    GuardUnavailable // this login cannot take or read the guard: no run may go without it
};

// What the mode asks of the run guard.
enum class GuardAsk {
    Take, // the run keeps it from here (the guard given to Admit)
    Probe, // taken and let go at once: the holder when another run has it
    ProbeForCheck // a probe that names a running holder's attachment, as a check reports it
};

struct AdmitRequest {
    GuardAsk guard = GuardAsk::Probe;
    // The steps of the rooms above, after the shut-down refusal and before the guard (the mend of
    // a backup lock a killed rehearsal left, the package's seal); what they raise ends the connect.
    std::function<void(Connection&)> beforeGuard;
};

// What was admitted and, where not, why: the kind, the person's text, the guard's holder, and the
// link as the wire audit found it (a client/server link only).
struct Admission {
    Refusal refusal = Refusal::None;
    std::string text;
    std::optional<RunHolder> holder;
    std::optional<WireState> wire;
    std::vector<std::string> wireWarnings;
    bool Admitted() const { return refusal == Refusal::None; }
};

// Runs the policy on a connected connection: the wire audit, the shut-down refusal, `beforeGuard`,
// then the guard taken (into `keep`) or probed. A refusal is returned, never thrown; any other
// error passes. The connection stays connected either way.
Admission Admit(Connection& connection, const AdmitRequest& ask, RunGuard* keep = nullptr);

// The refusal an error of a connect or of the policy comes to, by the error's type and the engine's
// status codes: the one table from error to kind. Refusal::None for every other error.
Admission RefusalOf(const std::exception_ptr& error, const Connection& connection);

// A connect the policy refused, raised from the connection's AfterConnect so that the connect fails.
class EConnectRefused : public EConnectFailed {
public:
    explicit EConnectRefused(Admission admission) : EConnectFailed(admission.text), admission_(std::move(admission)) {}
    const Admission& admission() const { return admission_; }

private:
    Admission admission_;
};

} // namespace rv
