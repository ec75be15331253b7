#pragma once
// A dealer's database that the engine keeps in its backup mode (ALTER DATABASE BEGIN BACKUP, or
// nbackup -L): every change goes into the delta file beside it until the lock ends. A rehearsal
// killed while it copied the pages leaves its lock so; every start looks after the connect.
#include "db/Connection.h"

#include <optional>
#include <string>

namespace rv {

struct BackupModeFinding {
    bool mended = false; // a killed rehearsal's lock, ended now (the delta merged back)
    std::string text; // what the person is told
};

// Nothing when the database is not in backup mode. A lock that a killed rehearsal recorded is
// ended; one that is not the program's (the dealer's own nbackup) is named with what to do and left
// as it is; one a rehearsal at work holds is left to it. The delta file is never touched.
std::optional<BackupModeFinding> MendBackupMode(Connection& database);

} // namespace rv
