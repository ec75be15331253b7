#include "db/RunGuard.h"

#include "db/IBErrors.h"
#include "db/ImportLog.h"
#include "db/Query.h"
#include "support/ResourceStrings.h"

#include <thread>

namespace rv {

namespace {

// The errors with which the server refuses a row another transaction has changed and not ended.
bool isConflict(const EIB_ISCError& error)
{
    for (const int32_t code : {isc::lock_conflict, isc::deadlock, isc::update_conflict, isc::no_dup, isc::unique_key_violation})
        if (error.Has(code))
            return true;
    return false;
}

int32_t currentAttachment(Connection& connection)
{
    Query q(connection);
    q.SetSQL("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    q.Open();
    return q.Field(0).asInteger();
}

std::string orUnknown(const std::string& text)
{
    return text.empty() ? str::Unknown : text;
}

} // namespace

RunGuard::RunGuard(Connection& connection) : connection_(connection), tx_(connection, Transaction::Kind::Guard)
{
    connection_.addClient(this);
}

RunGuard::~RunGuard()
{
    connection_.removeClient(this);
    Release();
}

bool RunGuard::tryLock(int32_t attachment)
{
    try {
        ImportLog(connection_, &tx_).Set(importlog::kReconcileVersion, importlog::kRunLock, attachment);
        return true;
    } catch (const EIB_ISCError& e) {
        Release();
        if (isConflict(e))
            return false;
        throw;
    }
}

bool RunGuard::Take(std::chrono::milliseconds patience)
{
    if (Held())
        return true;
    const int32_t attachment = currentAttachment(connection_);
    attachment_ = attachment;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        try {
            if (tryLock(attachment))
                break;
        } catch (const EIB_ISCError& e) {
            // No import log, or one this login may not write, or a read-only database: nothing
            // the wizard could update either, and the run says so where it writes.
            if (e.Has(isc::prcnotdef) || e.Has(isc::no_priv) || e.Has(isc::read_only_database))
                return false;
            throw;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw ERunGuardHeld(RunGuardHeldText(readHolder()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    try {
        ImportLog(connection_).Set(importlog::kReconcileVersion, importlog::kRunHolder, attachment);
    } catch (...) {
        Release();
        throw;
    }
    return true;
}

std::optional<RunHolder> RunGuard::Probe()
{
    try {
        const bool free = tryLock(currentAttachment(connection_));
        Release();
        if (free)
            return std::nullopt;
    } catch (const EIB_ISCError&) {
        // A probe that cannot write the lock row (no import log, a login that may only read, a
        // read-only database) finds no run either: such a database is updated by nobody.
        return std::nullopt;
    }
    return readHolder();
}

void RunGuard::Release() noexcept
{
    try {
        tx_.Rollback();
    } catch (...) {
        // a lost connection: the server ends the transaction with it
    }
}

RunHolder RunGuard::readHolder()
{
    RunHolder holder;
    holder.attachment = ImportLog(connection_).Get(importlog::kReconcileVersion, importlog::kRunHolder);
    try {
        // The monitoring tables show every connection to an administrator and the database's
        // owner, and a plain login its own.
        Query q(connection_);
        q.SetSQL("SELECT MON$REMOTE_HOST, MON$REMOTE_ADDRESS, MON$REMOTE_OS_USER, MON$USER, MON$REMOTE_PID, "
                 "CAST(MON$TIMESTAMP AS VARCHAR(30)) "
                 "FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?");
        q.Open({Value::Int32(holder.attachment)});
        if (!q.Eof()) {
            holder.host = q.Field(0).asString().empty() ? q.Field(1).asString() : q.Field(0).asString();
            holder.user = q.Field(2).asString().empty() ? q.Field(3).asString() : q.Field(2).asString();
            if (!q.Field(4).isNull())
                holder.process = std::to_string(q.Field(4).asInteger());
            const std::string stamp = q.Field(5).asString(); // YYYY-MM-DD HH:MM:SS.ssss
            if (stamp.size() >= 19)
                holder.since = stamp.substr(11, 8);
        }
    } catch (const EIB_ISCError&) {
        // the holder's details are a help, not a condition: its attachment id is enough
    }
    return holder;
}

std::string RunGuardHeldText(const RunHolder& holder)
{
    return str::Format(str::RunGuardHeld, orUnknown(holder.host), orUnknown(holder.user), orUnknown(holder.process),
                       std::to_string(holder.attachment), orUnknown(holder.since));
}

std::string EmbeddedInUseText(const EIB_ISCError& error, const Connection& connection)
{
    if (connection.protocol != Protocol::cpLocal)
        return {};
    const bool lockRefused = error.ERRCODE == isc::io_error && !error.ErrorMessage.empty()
        && error.ErrorMessage.front().find("\"lock\"") != std::string::npos;
    if (!error.Has(isc::already_opened) && !lockRefused)
        return {};
    return str::Format(str::EmbeddedInUse, ErrorText(error));
}

} // namespace rv
