/*
 * Starts and ends Firebird transactions, building a fresh parameter buffer for each start from the
 * kind, the auto-commit flag and the connection's lock timeout. Data and Guard transactions stay
 * in handle_ from one call to the next, while a Use of a Default transaction starts one of its own
 * and keeps it in owned_. Such a Use commits only through complete(); destroyed without it, it
 * rolls back.
 */
#include "db/Transaction.h"

#include "support/ResourceStrings.h"

#include "db/FbApi.h"
#include "db/IBErrors.h"

#include <ibase.h>
#include <vector>

using namespace Firebird;

namespace rv {

Transaction::Transaction(Connection& connection, Kind kind) : connection_(connection), kind_(kind)
{
    // The destructor tests the same condition, so that each enlist is paired with one leave.
    if (kind_ != Kind::Default)
        enlist(connection_);
}

namespace {

// Rolls back without raising: on the paths that end a transaction the caller cannot keep.
void rollbackQuietly(fb::Handle<ITransaction>& handle) noexcept
{
    if (!handle)
        return; // no status object for nothing to do: this runs after every call of a statement
    fb::Status status;
    try {
        handle.end([&](ITransaction* t) { t->rollback(&status); });
    } catch (const FbException&) {
        handle.reset(); // a failed rollback leaves the interface to be released
    }
}

} // namespace

Transaction::~Transaction()
{
    if (kind_ != Kind::Default)
        leave(connection_);
    rollbackQuietly(handle_);
}

fb::Handle<ITransaction> Transaction::begin()
{
    // Guard gets nowait, so a lock conflict raises at once; the lock timeout below applies only to
    // kinds that wait.
    const bool waits = kind_ != Kind::Guard;
    std::vector<unsigned char> tpb{isc_tpb_version3, isc_tpb_write,
                                   static_cast<unsigned char>(waits ? isc_tpb_wait : isc_tpb_nowait)};
    if (kind_ != Kind::Data) {
        tpb.push_back(isc_tpb_read_committed);
        tpb.push_back(isc_tpb_rec_version);
    } else {
        tpb.push_back(isc_tpb_concurrency);
    }
    if (autoCommit_)
        tpb.push_back(isc_tpb_autocommit);
    if (waits && connection_.LockTimeout > 0) {
        const int t = connection_.LockTimeout;
        // Tag, length 4, then the seconds with the lowest byte first: 300 is written as 2C 01 00
        // 00.
        tpb.insert(tpb.end(),
                   {static_cast<unsigned char>(isc_tpb_lock_timeout), 4, static_cast<unsigned char>(t & 0xFF),
                    static_cast<unsigned char>((t >> 8) & 0xFF), static_cast<unsigned char>((t >> 16) & 0xFF),
                    static_cast<unsigned char>((t >> 24) & 0xFF)});
    }
    IAttachment* att = connection_.attachment();
    return fb::guarded({}, [&] {
        fb::Status status;
        return fb::Handle<ITransaction>(att->startTransaction(&status, static_cast<unsigned>(tpb.size()), tpb.data()));
    });
}

// Errors are raised to the caller here, unlike in rollbackQuietly.
void Transaction::finish(fb::Handle<ITransaction>& handle, bool commit)
{
    if (!handle)
        return;
    fb::guarded({}, [&] {
        fb::Status status;
        handle.end([&](ITransaction* t) {
            if (commit)
                t->commit(&status);
            else
                t->rollback(&status);
        });
    });
}

void Transaction::StartTransaction()
{
    if (handle_)
        throw Exception(str::TransactionStarted);
    handle_ = begin();
}

void Transaction::Commit()
{
    finish(handle_, true);
}

void Transaction::Rollback()
{
    finish(handle_, false);
}

void Transaction::connectionClosing()
{
    rollbackQuietly(handle_);
}

Transaction::Use::Use(Transaction& t)
{
    if (t.kind_ == Kind::Default) {
        owned_ = t.begin();
        handle_ = owned_.get();
    } else {
        if (!t.handle_)
            t.handle_ = t.begin();
        // Borrowed from the Transaction, which must not be ended while this pointer is in use.
        handle_ = t.handle_.get();
    }
}

void Transaction::Use::complete()
{
    // For Data and Guard owned_ is empty, so nothing is committed here.
    finish(owned_, true);
}

Transaction::Use::~Use()
{
    rollbackQuietly(owned_);
}

} // namespace rv
