#pragma once
#include "db/Connection.h"
#include "support/Errors.h"

#include <cstdint>
#include <functional>
#include <string>

namespace rv {

// The engine would not lock the database for a copy of its pages (a login that is neither the
// owner nor an administrator, a database already locked by somebody's own physical backup, an
// engine that cannot): nothing was made, and the caller copies another way.
class EPageCopyRefused : public Exception {
public:
    using Exception::Exception;
};

struct PageCopyTimes {
    int64_t bytes = 0;
    double copySeconds = 0; // under the lock
    double fixSeconds = 0; // the copy's fix-up
};

// A copy of a local database's pages, consistent while others work on it: the engine's backup lock
// (ALTER DATABASE BEGIN BACKUP: the file stops changing, the engine writes changes to a delta file
// beside it), the file copied, the lock ended (the delta merged back), and the copy's fix-up
// (nbackup -F, since the copy's header still says "locked"). The database's users see nothing of
// it; the engine records no backup in its history (a level-0 backup with nbackup -B would be, and a
// dealer's next level-1 backup would build on it).
//   database: a connection to it, which may lock it (its owner or an administrator);
//   source:   its file, as the engine names it; target: a new file, never anything that exists;
//   created:  called once the target exists (its identity may be recorded);
//   keepGoing: asked between pieces; false stops the copy (EServiceCancelled), the target stays for
//   the caller to remove;
//   sameOwner: the target gets the source file's owner, group and their rights (a server's database
//   on this machine, which the server must open), else it is the caller's alone (mode 0600);
//   lockRecord: called with true before the lock is taken and with false once it has ended, for a
//   record that outlives a kill (see EndLeftBackupLock).
PageCopyTimes CopyDatabasePages(Connection& database, const std::string& source, const std::string& target,
                                const std::function<void()>& created, const std::function<bool()>& keepGoing,
                                bool sameOwner = false, const std::function<void(bool)>& lockRecord = {});

} // namespace rv
