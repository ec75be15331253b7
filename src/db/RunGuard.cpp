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
    for (const int32_t code :
         {isc::lock_conflict, isc::deadlock, isc::update_conflict, isc::no_dup, isc::unique_key_violation})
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

// The transaction that holds a row, the number argument of the engine's no-wait conflict; 0 when
// it names none.
int64_t concurrentTransaction(const EIB_ISCError& error)
{
    return error.NumberOf(isc::concurrent_transaction);
}

// A login that cannot write the import log: no import log, no right, a read-only database.
[[noreturn]] void throwUnavailable(const EIB_ISCError& e)
{
    const char* why = e.Has(isc::prcnotdef) ? str::RunGuardNoImportLog
        : e.Has(isc::read_only_database)    ? str::RunGuardReadOnly
                                            : str::RunGuardNoRight;
    throw ERunGuardUnavailable(str::Format(str::RunGuardUnavailable, why, ErrorText(e)));
}

bool cannotWrite(const EIB_ISCError& e)
{
    return e.Has(isc::prcnotdef) || e.Has(isc::no_priv) || e.Has(isc::read_only_database);
}

std::string twoDigits(int64_t n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

} // namespace

RunGuard::RunGuard(Connection& connection) : connection_(connection), tx_(connection, Transaction::Kind::Guard)
{
    enlist(connection_);
}

RunGuard::~RunGuard()
{
    leave(connection_);
    Release();
}

bool RunGuard::tryLock(int32_t attachment, bool commitFirst)
{
    try {
        // A run commits the row first, then changes and holds it: a second run then meets a change
        // of a committed row, and the engine names the holder's transaction in the conflict (an
        // insert nobody has committed gives only a key violation, naming nobody). A probe changes
        // nothing that stays.
        if (commitFirst) {
            ImportLog(connection_, &tx_).Set(importlog::kReconcileVersion, importlog::kRunLock, attachment);
            tx_.Commit();
        }
        ImportLog(connection_, &tx_).Set(importlog::kReconcileVersion, importlog::kRunLock, attachment);
        return true;
    } catch (const EIB_ISCError& e) {
        Release();
        if (isConflict(e)) {
            conflictTransaction_ = concurrentTransaction(e);
            return false;
        }
        if (cannotWrite(e))
            throwUnavailable(e);
        throw;
    }
}

void RunGuard::Take(std::chrono::milliseconds patience)
{
    if (Held())
        return;
    const int32_t attachment = currentAttachment(connection_);
    attachment_ = attachment;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (tryLock(attachment, true))
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            throw ERunGuardHeld(RunGuardHeldText(readHolder()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    try {
        // Kept for the wizards that read it; the refusal names the holder from the engine's own
        // knowledge of the lock, never from this row, which any login that may write the log can change.
        ImportLog(connection_).Set(importlog::kReconcileVersion, importlog::kRunHolder, attachment);
    } catch (...) {
        Release();
        throw;
    }
}

std::optional<RunHolder> RunGuard::Probe()
{
    const bool free = tryLock(currentAttachment(connection_), false);
    Release();
    if (free)
        return std::nullopt;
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
    if (conflictTransaction_ <= 0)
        return holder;
    try {
        // The monitoring tables show every connection to an administrator and the database's
        // owner, and a plain login its own: the holder's transaction leads to its connection.
        Query q(connection_);
        q.SetSQL(
            "SELECT A.MON$ATTACHMENT_ID, A.MON$REMOTE_HOST, A.MON$REMOTE_ADDRESS, A.MON$REMOTE_OS_USER, A.MON$USER, "
            "A.MON$REMOTE_PID, EXTRACT(YEAR FROM A.MON$TIMESTAMP), EXTRACT(MONTH FROM A.MON$TIMESTAMP), "
            "EXTRACT(DAY FROM A.MON$TIMESTAMP), EXTRACT(HOUR FROM A.MON$TIMESTAMP), "
            "EXTRACT(MINUTE FROM A.MON$TIMESTAMP), FLOOR(EXTRACT(SECOND FROM A.MON$TIMESTAMP)), "
            "EXTRACT(YEAR FROM CURRENT_TIMESTAMP), EXTRACT(MONTH FROM CURRENT_TIMESTAMP), "
            "EXTRACT(DAY FROM CURRENT_TIMESTAMP) "
            "FROM MON$TRANSACTIONS T JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = T.MON$ATTACHMENT_ID "
            "WHERE T.MON$TRANSACTION_ID = "
            + std::to_string(conflictTransaction_)); // digits the engine gave
        q.Open();
        if (!q.Eof()) {
            auto number = [&](int i) { return static_cast<int64_t>(q.Field(i).asDouble()); };
            holder.attachment = static_cast<int32_t>(number(0));
            holder.host = q.Field(1).asString().empty() ? q.Field(2).asString() : q.Field(1).asString();
            holder.user = q.Field(3).asString().empty() ? q.Field(4).asString() : q.Field(3).asString();
            if (!q.Field(5).isNull())
                holder.process = std::to_string(number(5));
            holder.since = twoDigits(number(9)) + ":" + twoDigits(number(10)) + ":" + twoDigits(number(11));
            if (number(6) != number(12) || number(7) != number(13) || number(8) != number(14))
                holder.since = twoDigits(number(8)) + "." + twoDigits(number(7)) + "." + std::to_string(number(6)) + " "
                    + holder.since;
        }
    } catch (const EIB_ISCError&) {
        // the holder's details are a help, not a condition: the refusal stands without them
    }
    return holder;
}

std::string RunGuardHeldText(const RunHolder& holder)
{
    if (holder.attachment == 0)
        return str::RunGuardHeldUnknown;
    return str::Format(str::RunGuardHeld, orUnknown(holder.host), orUnknown(holder.user), orUnknown(holder.process),
                       std::to_string(holder.attachment), orUnknown(holder.since));
}

std::string EmbeddedInUseText(const EIB_ISCError& error, const Connection& connection)
{
    if (connection.protocol != Protocol::cpLocal)
        return {};
    // the operation of an I/O error is its first argument, never translated
    const bool lockRefused = error.ERRCODE == isc::io_error && error.HasText(isc::io_error, "lock");
    if (!error.Has(isc::already_opened) && !lockRefused)
        return {};
    return str::Format(str::EmbeddedInUse, ErrorText(error));
}

} // namespace rv
