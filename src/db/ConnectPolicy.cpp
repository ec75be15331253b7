#include "db/ConnectPolicy.h"

#include "db/IBErrors.h"
#include "support/ResourceStrings.h"

namespace rv {

Admission RefusalOf(const std::exception_ptr& error, const Connection& connection)
{
    const auto refusal = [](Refusal kind, std::string text) {
        Admission admission;
        admission.refusal = kind;
        admission.text = std::move(text);
        return admission;
    };
    try {
        std::rethrow_exception(error);
    } catch (const EConnectRefused& e) {
        return e.admission();
    } catch (const EDatabaseShutDown& e) {
        return refusal(Refusal::ShutDown, e.what());
    } catch (const ERunGuardHeld& e) {
        return refusal(Refusal::GuardHeld, e.what());
    } catch (const ERunGuardUnavailable& e) {
        return refusal(Refusal::GuardUnavailable, e.what());
    } catch (const EIB_ISCError& e) {
        if (std::string inUse = EmbeddedInUseText(e, connection); !inUse.empty())
            return refusal(Refusal::InUse, std::move(inUse));
        if (e.Has(isc::shutdown))
            return refusal(Refusal::ShutDown, ErrorText(e));
    } catch (...) {
    }
    return {};
}

Admission Admit(Connection& connection, const AdmitRequest& ask, RunGuard* keep)
{
    Admission admission;
    // The link first: what it lays open is said even where the database is then refused.
    if (connection.protocol == Protocol::cpTCP_IP) {
        admission.wire = WireStateOf(connection);
        admission.wireWarnings = WireWarnings(*admission.wire, connection.WireCrypt);
    }
    // A database left shut down (a restore that did not end) must not be updated or judged by its
    // half-filled configuration.
    if (const int mode = ShutdownModeOf(connection); mode != 0) {
        admission.refusal = Refusal::ShutDown;
        admission.text = str::Format(str::DatabaseShutDown, connection.ConnectionString(),
                                     "(MON$SHUTDOWN_MODE " + std::to_string(mode) + ")");
        return admission;
    }
    if (ask.beforeGuard)
        ask.beforeGuard(connection);
    try {
        if (ask.guard == GuardAsk::Take) {
            keep->Take();
        } else if (std::optional<RunHolder> holder = RunGuard(connection).Probe()) {
            admission.refusal = Refusal::GuardHeld;
            admission.text = ask.guard == GuardAsk::ProbeForCheck && holder->attachment != 0
                ? str::Format(str::RunGuardRunning, holder->since, std::to_string(holder->attachment))
                : RunGuardHeldText(*holder);
            admission.holder = std::move(holder);
        }
    } catch (const Exception&) {
        Admission refused = RefusalOf(std::current_exception(), connection);
        if (refused.Admitted())
            throw;
        refused.wire = admission.wire;
        refused.wireWarnings = admission.wireWarnings;
        return refused;
    }
    return admission;
}

} // namespace rv
