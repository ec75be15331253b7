#pragma once
#include "db/ImportSession.h"
#include "support/RunPort.h"

#include <cstdint>
#include <string>

namespace rv {

// Where the backups before an update go and how many are kept ([Backup] of the settings).
struct BackupSettings {
    std::string Folder; // empty: no backup
    int Keep = 3; // backups of the database kept once an update has finished; 0 keeps all
};

// The backup before the first change of an update, made by the engine's service manager and
// streamed into a file beside the program's user: "<database>-<data version>-<date>-<time>.fbk".
// A run that resumes an unfinished update makes none: the backup of that update's first run is
// the one that holds the database as it was. Older backups of the database are removed only once
// an update has finished.
class BackupStep {
public:
    BackupStep(ImportSession& session, RunPort& port);

    BackupSettings Settings;

    // Makes the backup when one is due. false: it failed or was cancelled; the state says which,
    // and nothing was changed in the database.
    bool BackUpBeforeFirstChange();
    // The update has finished: its backup no longer guards an unfinished one, and only the newest
    // Keep backups of the database stay.
    void UpdateFinished();

    const std::string& File() const { return file_; } // the backup of this run, if any
    bool Failed() const { return failed_; }

private:
    std::string fileNameFor(int32_t dataVersion) const;
    void writeBackup(const std::string& file);
    void removeOlderBackups() const;
    std::string databaseName() const;

    ImportSession& session_;
    RunPort& port_;
    std::string file_;
    bool failed_ = false;
};

} // namespace rv
