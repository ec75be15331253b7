#include "maintenance/RestoreJob.h"

#include "db/ConnectPolicy.h"

#include "db/CfgFunc.h"
#include "db/EngineRoot.h"
#include "db/IBErrors.h"
#include "db/RunGuard.h"
#include "db/Services.h"
#include "support/FileHandle.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace rv {

namespace {

// A file read for the service.
class BackupReader {
public:
    explicit BackupReader(const std::string& file) : f_(std::fopen(file.c_str(), "rb"))
    {
        if (!f_)
            throw std::runtime_error(file + ": " + std::strerror(errno));
    }
    std::size_t read(char* data, std::size_t size)
    {
        const std::size_t n = std::fread(data, 1, size, f_.get());
        if (n < size && std::ferror(f_.get()))
            throw std::runtime_error(std::strerror(errno));
        return n;
    }

private:
    FilePtr f_;
};

// A local database that another program has open cannot be replaced: the embedded engine refuses
// to open it then. A damaged database can be replaced, so only the refusal to lock counts.
bool inUse(Connection& target)
{
    try {
        target.Connect();
        return false;
    } catch (const EIB_ISCError&) {
        return RefusalOf(std::current_exception(), target).refusal == Refusal::InUse;
    }
}

int32_t dataVersionOf(Connection& connection)
{
    TrvConfig config;
    config.SetDatabase(&connection);
    return config.ReadInteger(configid::kDataVersion, 10);
}

// A server's database before its restore: who holds its run guard (nothing when no run does, or
// when there is no database to hold: not there yet, or damaged, and a restore may replace it), and
// how the link to it is, which the backup is about to cross.
struct TargetLook {
    std::optional<RunHolder> holder;
    std::vector<std::string> wireWarnings;
    bool exists = true; // false: the server found no file by that name
};

TargetLook lookAt(Connection& target)
{
    TargetLook look;
    try {
        target.Connect();
        const Admission admission = Admit(target, {});
        look.wireWarnings = admission.wireWarnings;
        look.holder = admission.holder;
    } catch (const EIB_ISCError& e) {
        look.exists = !e.Has(isc::io_error);
    } catch (const std::exception&) {
    }
    target.Disconnect();
    return look;
}

// Why the service could not read the backup, in the person's words; empty where the engine's own
// text is all there is to say.
std::string backupCause(const std::exception& e, const std::string& backupFile)
{
    const auto* server = dynamic_cast<const EIB_ISCError*>(&e);
    if (!server)
        return {};
    const auto any = [server](std::initializer_list<int32_t> codes) {
        for (const int32_t code : codes)
            if (server->Has(code))
                return true;
        return false;
    };
    if (any({isc::gbak_inv_bkup_ver, isc::gbak_inv_bkup_ver2}))
        return str::Format(str::RestoreBackupNewer, backupFile);
    if (any({isc::gbak_unexp_eof, isc::gbak_read_error}))
        return str::Format(str::RestoreBackupCut, backupFile);
    if (any({isc::gbak_missing_bkup_desc, isc::gbak_bkup_corrupt, isc::gbak_invalid_data, isc::gbak_invalid_metadata}))
        return str::Format(str::RestoreNoBackup, backupFile);
    return {};
}

// What a server database is after a restore that failed once the service had begun: the old one
// (the service stopped before it dropped it), half a database, or none.
std::string stateAfterFailedRestore(Connection& target)
{
    const std::string name = target.ConnectionString();
    try {
        target.Connect();
    } catch (const EIB_ISCError& e) {
        if (e.Has(isc::shutdown))
            return str::Format(str::RestoreLeftHalf, name, str::HalfShutdown);
        return str::Format(str::RestoreLeftNothing, name, ErrorText(e));
    } catch (const std::exception& e) {
        return str::Format(str::RestoreLeftNothing, name, e.what());
    }
    std::string state;
    try {
        if (ShutdownModeOf(target) != 0) {
            state = str::Format(str::RestoreLeftHalf, name, str::HalfShutdown);
        } else {
            TrvConfig config;
            config.SetDatabase(&target);
            const int32_t version = config.ReadInteger(configid::kDataVersion, -1);
            state = version < 0 ? str::Format(str::RestoreLeftHalf, name, str::HalfNoConfiguration)
                                : str::Format(str::RestoreOldUnchanged, name, std::to_string(version));
        }
    } catch (const std::exception& e) {
        state = str::Format(str::RestoreLeftHalf, name, ErrorText(e));
    }
    target.Disconnect();
    return state;
}


// The service met another connection before it changed anything: the server says the database
// is in use.
bool metAnotherConnection(const std::exception& e)
{
    const auto* server = dynamic_cast<const EIB_ISCError*>(&e);
    return server && (server->Has(isc::gbak_db_in_use) || server->Has(isc::obj_in_use));
}

class Restore {
public:
    Restore(const RestoreRequest& request, Connection& target, const std::function<bool()>& stopAsked,
            const std::function<void(const std::string&)>& tell)
        : request_(request), target_(target), stopAsked_(stopAsked), tell_(tell),
          local_(target.protocol == Protocol::cpLocal), database_(ServiceDatabaseName(target)),
          restoreInto_(local_ ? database_ + ".restoring" : database_)
    {
    }

    RestoreOutcome Run()
    {
        // A run at work on the database keeps it: nothing is dropped under it.
        if (!local_) {
            const TargetLook look = lookAt(target_);
            existedBefore_ = look.exists;
            if (look.holder)
                return {RestoreOutcome::Kind::RunGuardHeld, RunGuardHeldText(*look.holder)};
            for (const std::string& warning : look.wireWarnings)
                tell_(str::Format(str::WarningLine, warning));
        }
        try {
            return restore();
        } catch (const std::exception& e) {
            return failed(e);
        }
    }

private:
    RestoreOutcome restore()
    {
        if (local_ && FileExists(database_) && !request_.replace)
            throw std::runtime_error(str::Format(str::RestoreTargetExists, database_));
        if (local_) {
            std::error_code ec;
            fs::remove(restoreInto_, ec);
        }
        BackupReader backup(request_.backupFile);
        if (local_)
            ChooseEngineFor(database_, EngineNeed::Preferred);
        ServiceManager services(LoginOf(target_));
        if (stopAsked_())
            throw EServiceCancelled(str::RestoreCancelledBeforeStart);
        if (!local_)
            tell_(str::RestoreNoCancel);
        started_ = true;
        RestoreOutcome outcome{RestoreOutcome::Kind::Done};
        services.Restore(
            restoreInto_, [&](char* data, std::size_t size) { return backup.read(data, size); },
            request_.replace && !local_,
            [&] {
                if (!stopAsked_())
                    return true;
                if (local_)
                    return false;
                outcome.stopCameTooLate = true;
                return true;
            });
        restored_ = true;
        if (local_) {
            if (FileExists(database_) && inUse(target_))
                throw std::runtime_error(str::Format(str::RestoreTargetInUse, database_));
            fs::rename(restoreInto_, database_); // while we hold the old one, no one else opens it
            target_.Disconnect();
        }
        target_.Connect();
        outcome.dataVersion = dataVersionOf(target_);
        target_.Disconnect();
        outcome.message
            = str::Format(str::RestoreDone, target_.ConnectionString(), std::to_string(outcome.dataVersion));
        return outcome;
    }

    RestoreOutcome failed(const std::exception& e)
    {
        if (local_) {
            std::error_code ec;
            fs::remove(restoreInto_, ec); // a part of a restore is no database
        }
        if (dynamic_cast<const EServiceCancelled*>(&e))
            return {RestoreOutcome::Kind::Cancelled, e.what()};
        if (!local_ && metAnotherConnection(e)) {
            if (const std::optional<RunHolder> holder = lookAt(target_).holder)
                return {RestoreOutcome::Kind::RunGuardHeld, RunGuardHeldText(*holder)};
            return {RestoreOutcome::Kind::Failed,
                    str::Format(str::RestoreFailed, str::Format(str::RestoreTargetInUse, database_))};
        }
        const std::string cause = backupCause(e, request_.backupFile);
        std::string text = str::Format(str::RestoreFailed, cause.empty() ? ErrorText(e) : cause + "\n" + ErrorText(e));
        if (!local_ && started_) {
            // Only what this restore's service made and left unfinished is its own to drop.
            const Leftover left = existedBefore_ || restored_ ? Leftover::Kept : dropHalfMade();
            if (left == Leftover::Dropped)
                text += "\n" + str::Format(str::RestoreHalfRemoved, target_.ConnectionString());
            else if (left == Leftover::Kept)
                text += "\n" + stateAfterFailedRestore(target_);
        }
        return {RestoreOutcome::Kind::Failed, text};
    }

    // A database that was not there before this restore and is only part of one now is this
    // restore's own leftover: it goes, as the local restore's file beside the database goes.
    enum class Leftover {
        Kept, // the state it is in is named
        Dropped,
        None, // the service made no file
    };
    Leftover dropHalfMade()
    {
        try {
            try {
                target_.Connect();
            } catch (const EIB_ISCError& e) {
                if (e.Has(isc::io_error))
                    return Leftover::None;
                if (!e.Has(isc::shutdown))
                    throw;
                ServiceManager(LoginOf(target_)).BringOnline(database_);
                target_.Connect();
            }
            target_.Drop();
            return Leftover::Dropped;
        } catch (const std::exception&) {
            target_.Disconnect();
            return Leftover::Kept;
        }
    }

    const RestoreRequest& request_;
    Connection& target_;
    const std::function<bool()>& stopAsked_;
    const std::function<void(const std::string&)>& tell_;
    const bool local_;
    const std::string database_;
    const std::string restoreInto_;
    bool started_ = false;
    bool existedBefore_ = true;
    bool restored_ = false; // the service finished
};

} // namespace

RestoreOutcome RestoreBackup(const RestoreRequest& request, Connection& target, const std::function<bool()>& stopAsked,
                             const std::function<void(const std::string&)>& tell)
{
    target.SetTarget(request.database);
    return Restore(request, target, stopAsked, tell).Run();
}

} // namespace rv
