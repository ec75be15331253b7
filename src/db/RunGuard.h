#pragma once
#include "db/Connection.h"
#include "db/Transaction.h"
#include "support/Errors.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace rv {

// Who holds a database's run guard, as far as the engine tells: the transaction that holds the
// lock row (the engine names it in the conflict), its connection from the monitoring tables.
// attachment 0 and the rest empty where the server shows another login's connection to nobody but
// an administrator.
struct RunHolder {
    int32_t attachment = 0;
    std::string host;
    std::string user;
    std::string process;
    std::string since; // hh:mm:ss, with the date before it when not today (the server's clock)
};

// This login cannot take the guard (no import log, no right to write it, a read-only database):
// no run may start without it. The message names the missing right; nothing was changed.
class ERunGuardUnavailable : public Exception {
public:
    using Exception::Exception;
};

// Another run holds the guard: nothing was changed. The message names the holder.
class ERunGuardHeld : public Exception {
public:
    using Exception::Exception;
};

// One update at a time on a database. The guard is a row of the import log that the holding run
// updates and never commits, in a transaction of its own that does not wait: a second run's update
// of that row fails at once, whatever the first one is doing, and the server drops the lock with
// the holder's connection (a killed process frees it at once). A second row, committed, names the
// holder's attachment, since nobody can read the uncommitted lock row.
class RunGuard : public ConnectionClient {
public:
    // How long a run keeps trying: a --check only probes, and lets go at once.
    static constexpr std::chrono::milliseconds kPatience{2000};

    explicit RunGuard(Connection& connection);
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // Takes the lock for this connection and records it as the holder; ERunGuardHeld when another
    // connection keeps it longer than `patience`; ERunGuardUnavailable when this login cannot write
    // the import log (none, no permission, read-only), so that no run goes without the guard.
    void Take(std::chrono::milliseconds patience = kPatience);
    // Takes and releases the lock at once: the holder when another run has it; ERunGuardUnavailable
    // as Take.
    std::optional<RunHolder> Probe();
    void Release() noexcept;
    bool Held() const { return tx_.InTransaction(); }
    // This connection's attachment id, as the holder row names it (after Take).
    int32_t Attachment() const { return attachment_; }

    void connectionClosing() override { Release(); }

private:
    bool tryLock(int32_t attachment, bool commitFirst);
    RunHolder readHolder();

    // The transaction the engine named in the last conflict over the lock row.
    int64_t conflictTransaction_ = 0;

    Connection& connection_;
    Transaction tx_;
    int32_t attachment_ = 0;
};

// The text of a refusal: the holder with what the server told of it, or only that a run holds the
// database when the server does not show whose connection it is.
std::string RunGuardHeldText(const RunHolder& holder);

class EIB_ISCError;
// A local connect refused because another process's embedded engine has the file open (the
// engine opens a file for one process, so a second run never gets as far as the guard): the
// refusal in German. Empty for any other error.
std::string EmbeddedInUseText(const EIB_ISCError& error, const Connection& connection);

} // namespace rv
