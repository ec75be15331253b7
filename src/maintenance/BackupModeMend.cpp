#include "maintenance/BackupModeMend.h"

#include "db/IBErrors.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "maintenance/ScratchPlace.h"
#include "support/ResourceStrings.h"

namespace rv {

namespace {

int backupState(Connection& database)
{
    Query q(database);
    q.SetSQL("SELECT MON$BACKUP_STATE FROM MON$DATABASE");
    q.Open();
    return q.Eof() ? 0 : static_cast<int>(q.Field(0).asInteger());
}

std::string ownName(Connection& database)
{
    Query q(database);
    q.SetSQL("SELECT RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') FROM RDB$DATABASE");
    q.Open();
    return q.Field(0).asString();
}

} // namespace

std::optional<BackupModeFinding> MendBackupMode(Connection& database)
{
    const int state = backupState(database);
    if (state == 0)
        return std::nullopt;
    const std::string shown = database.ConnectionString();
    LeftBackupLock left = LeftBackupLock::None;
    try {
        left = EndLeftBackupLock(ownName(database), [&] {
            Transaction t(database, Transaction::Kind::Data);
            ExecSQL(database, t, "ALTER DATABASE END BACKUP");
            t.Commit();
        });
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
