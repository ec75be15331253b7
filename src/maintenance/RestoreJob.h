#pragma once
// maintenance/ — work on a database that is not the run's own: the rehearsal's scratch copy and the
// restore of a backup. Above db/, package/ and install/, below app/; it returns result values and
// speaks to the person only through what it is given.
#include "db/Connection.h"

#include <cstdint>
#include <functional>
#include <string>

namespace rv {

// A backup made before an update, to be restored into a database.
struct RestoreRequest {
    std::string backupFile;
    ConnectionTarget database;
    bool replace = false; // an existing database is overwritten
};

// How a restore ended, as a value: its kind, the text for the person, and the data version the
// restored database holds.
struct RestoreOutcome {
    enum class Kind {
        Done,
        Cancelled, // stopped before it began: nothing was changed
        RunGuardHeld, // a run is at work on the database: nothing was changed
        Failed, // the message says why, and on a server what the database is now
    };
    Kind kind = Kind::Failed;
    std::string message;
    int32_t dataVersion = 0;
    bool stopCameTooLate = false; // a stop asked for while a server's restore ran, which is not stopped
};

// Restores the backup through the engine's service manager. A local database is restored beside its
// place and takes it only when the restore is whole, so that a failed restore leaves the database as
// it was; on a server the service replaces the database itself, and once it has begun a stop would
// leave half a database, so it is not stopped. `target` carries the login and settings; `stopAsked`
// is asked at the service's progress points; `tell` is told what the person reads on the way.
RestoreOutcome RestoreBackup(const RestoreRequest& request, Connection& target, const std::function<bool()>& stopAsked,
                             const std::function<void(const std::string&)>& tell);

} // namespace rv
