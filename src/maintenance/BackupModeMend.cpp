#include "maintenance/BackupModeMend.h"

#include "db/IBErrors.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "maintenance/ScratchPlace.h"
#include "support/ResourceStrings.h"

#include <unistd.h>

namespace rv {

namespace {

// A rehearsal killed inside END BACKUP: the lock is over (the state is normal again), but the
// engine's delta file may still lie beside the database, and the record of the lock with it. The
// engine removes its own delta in a lock it begins and ends at once; the file itself is never
// touched here. A lock killed in its merge can leave the engine refusing the BEGIN ("already in the
// physical backup mode") while it reads as normal: the END then finishes the merge but leaves the
// file, and a lock begun and ended once more removes it. The record goes either way, or a lock the
// dealer takes later would be taken for the rehearsal's.
std::optional<BackupModeFinding> mendLeftDelta(Connection& database, const std::string& shown)
{
    const std::string name = OwnNameOf(database);
    const std::string deltaFile = name + ".delta";
    const auto deltaLies = [&] { return ::access(deltaFile.c_str(), F_OK) == 0; };
    const bool delta = deltaLies();
    const auto lockAndEnd = [&] {
        try {
            AlterDatabase(database, "BEGIN BACKUP");
        } catch (const EIB_ISCError& e) {
            if (!e.Has(isc::already_in_backup) && !e.Has(isc::wrong_backup_state))
                throw;
        }
        AlterDatabase(database, "END BACKUP");
    };
    try {
        const LeftBackupLock left = EndLeftBackupLock(name, [&] {
            if (!delta)
                return;
            lockAndEnd();
            if (deltaLies())
                lockAndEnd();
        });
        if (left == LeftBackupLock::Ended && delta)
            return BackupModeFinding{true, str::Format(str::BackupModeDeltaRemoved, shown)};
    } catch (const std::exception&) {
        // the delta of a normal database does the engine no harm; the next lock replaces it, and
        // the record stays for the next start to try again
    }
    return std::nullopt;
}

} // namespace

std::optional<BackupModeFinding> MendBackupMode(Connection& database)
{
    const int state = BackupStateOf(database);
    const std::string shown = database.ConnectionString();
    if (state == 0)
        return mendLeftDelta(database, shown);
    LeftBackupLock left = LeftBackupLock::None;
    try {
        left = EndLeftBackupLock(OwnNameOf(database), [&] { AlterDatabase(database, "END BACKUP"); });
    } catch (const std::exception& e) {
        return BackupModeFinding{false, str::Format(str::BackupModeEndFailed, shown, ErrorText(e))};
    }
    switch (left) {
    case LeftBackupLock::Ended: return BackupModeFinding{true, str::Format(str::BackupModeEnded, shown)};
    case LeftBackupLock::Running: return std::nullopt; // the rehearsal at work ends its own lock
    case LeftBackupLock::None: break;
    }
    return BackupModeFinding{false, str::Format(str::BackupModeForeign, shown, std::to_string(state))};
}

} // namespace rv
