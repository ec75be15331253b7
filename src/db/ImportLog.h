#pragma once
#include "db/Connection.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"

#include <cstdint>

namespace rv {

// The database's import log: one whole number per version and file id, read by GET_IMPORT_RECORDS
// and written by UPDATE_IMPORT_LOG. A data file's entry counts its committed lines, so that an
// interrupted file resumes. The wizard keeps its own marks there too, under file ids that a
// package must not use (the version gate refuses them):
//   (version, -1)      statements of the version's update script that are done
//   (version, -2, -3)  the script text's hash, low and high half: a changed script starts anew
//   (0, -4)            1 while a stock-link reconciliation is pending, 0 once it is done
//   (0, -5)            1 once the backup of an unfinished update was made, 0 when that update has
//                      finished: a run that resumes it makes no new backup
//   (0, -6)            the run guard's lock: committed once, then updated and never committed by
//                      the run that holds it
//   (0, -7)            the attachment id of the connection that took the guard last (written for
//                      older wizards; the holder is named from the engine's knowledge of the lock)
// Older wizards ask only for the file ids of their packages and never see the marks.
namespace importlog {
constexpr int32_t kScriptPosition = -1;
constexpr int32_t kScriptHashLow = -2;
constexpr int32_t kScriptHashHigh = -3;
constexpr int32_t kReconcilePending = -4;
constexpr int32_t kReconcileVersion = 0;
constexpr int32_t kBackupMade = -5; // under version 0, as kReconcilePending
constexpr int32_t kRunLock = -6; // under version 0
constexpr int32_t kRunHolder = -7; // under version 0
// The ids reserved for the wizard's marks, and a margin for more.
constexpr int32_t kFirstReserved = -9;
constexpr int32_t kLastReserved = -1;
constexpr bool IsReservedFileId(int32_t fileId)
{
    return fileId >= kFirstReserved && fileId <= kLastReserved;
}
} // namespace importlog

class ImportLog {
public:
    // transaction nullptr: each call committed on its own (the connection's default transaction);
    // otherwise the entries are written in that transaction and commit with it.
    explicit ImportLog(Connection& connection, Transaction* transaction = nullptr);
    // The logged number, 0 when there is none.
    int32_t Get(int32_t version, int32_t fileId);
    void Set(int32_t version, int32_t fileId, int32_t records);

private:
    StoredProc get_, update_;
};

} // namespace rv
