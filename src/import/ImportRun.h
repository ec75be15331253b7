#pragma once
// import/ — the update itself: the import run (ImportRun: versions, groups, files, initialisation
// procedures, data version), the data file loader with its line reader, lenient numbers and blocks,
// and the script step with its splitter and runner. Built on package/, db/ and support/; shares the
// ImportSession and speaks to the person through a RunPort.
#include "db/ImportSession.h"
#include "import/BackupStep.h"
#include "import/DataFileLoader.h"
#include "import/ScriptStep.h"
#include "package/PackageModel.h"
#include "package/VersionGate.h"
#include "support/RunPort.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rv {

// The update itself, started by Finish: the backup (when one is due), every pending version of the gate in turn, its groups and
// their files (through the loader), its script, its initialisation procedures and its new data
// version; then, when a file entry of the run had file id 60 or more or an earlier run left the
// reconciliation pending, the reconciliation. A version that asks for it marks it pending in the
// import log before its data version is written; the reconciliation's last commit clears the mark.
class ImportRun {
public:
    // reconcileStockLinks: the stock-link reconciliation, run after the versions when needed.
    ImportRun(ImportSession& session, RunPort& port, const VersionGate& gate, BackupStep& backup,
              DataFileLoader& loader, ScriptStep& script, std::function<void()> reconcileStockLinks);

    void JvWizardFinishButtonClick();
    // What the last run applied: the data versions it wrote, in order, and every data file it loaded.
    const std::vector<int32_t>& VersionsApplied() const { return versionsApplied_; }
    const std::vector<LoadedFile>& FilesLoaded() const { return filesLoaded_; }
    // The start and end of the last finished run, as the final page shows them; empty otherwise.
    const std::vector<std::string>& TimeLines() const { return timeLines_; }


private:
    // Runs an initialisation procedure in its own transaction; its failure leaves the run's outcome
    // as it is and is reported as a warning.
    void ExecProcedure(const std::string& name);
    // One pending version: its groups and files, script, initialisation procedures, data version.
    void importVersion(const VersionEntry& entry);
    // The version's end for a reader that follows the run: applied, failed or cancelled.
    void reportVersionEnd(int32_t version, std::chrono::steady_clock::time_point began);
    void importGroups(const VersionDescription& description);
    // One file id per version: the import log counts a file's lines under its version and file id,
    // so a second file under the same id would resume at the first one's count and skip its lines.
    // Such a version fails before any of its files is loaded.
    void checkFileIds(const VersionDescription& description, const std::vector<GroupEntry>& groups);
    void importFiles(const VersionDescription& description, const std::vector<FileEntry>& files);
    void runScript(const VersionDescription& description, const VersionEntry& version);
    void runInitialisationProcedures();
    void showTimes();

    ImportSession& session_;
    RunPort& port_;
    const VersionGate& gate_;
    BackupStep& backup_;
    DataFileLoader& loader_;
    ScriptStep& script_;
    std::function<void()> reconcileStockLinks_;

    std::chrono::system_clock::time_point FStartTime, FEndTime;
    std::string FDataFile; // of the file being loaded, as the package names it
    bool loading_ = false; // the loader is at a line of FDataFile
    std::vector<int32_t> versionsApplied_;
    std::vector<LoadedFile> filesLoaded_;
    std::vector<std::string> timeLines_;
    bool reconcile_ = false; // a file entry of this run had file id 60 or more, or one of an earlier run
};

} // namespace rv
