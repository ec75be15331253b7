#pragma once
// import/ — the update itself: the import run (ImportRun: versions, groups, files, initialisation
// procedures, data version), the data file loader with its line reader, lenient numbers and blocks,
// and the script step with its splitter and runner. Built on package/, db/ and support/; shares the
// ImportSession and speaks to the person through a RunPort.
#include "db/ImportSession.h"
#include "import/BackupStep.h"
#include "import/DataFileLoader.h"
#include "import/ScriptStep.h"
#include "package/IniProfile.h"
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
               DataFileLoader& loader, ScriptStep& script, std::function<void()> reconcileStockLinks,
               const std::string& packageDir);

    void JvWizardFinishButtonClick();

    // The readers of a version's description file.
    bool LoadGroupList(std::vector<std::string>& list);
    int32_t SumGroupRecords(const std::vector<std::string>& list);
    bool LoadFileList(std::vector<std::string>& list, const std::string& section);
    void LoadFieldList(const std::string& section);
    // Runs an initialisation procedure in its own transaction; its failure leaves the run's outcome
    // as it is and is reported as a warning.
    void ExecProcedure(const std::string& name);

private:
    // One pending version: its groups and files, script, initialisation procedures, data version.
    void importVersion(const std::string& entry);
    void importGroups(const std::string& folder);
    // One file id per version: the import log counts a file's lines under its version and file id,
    // so a second file under the same id would resume at the first one's count and skip its lines.
    // Such a version fails before any of its files is loaded.
    void checkFileIds(const std::vector<std::string>& groups);
    void importFiles(const std::string& folder, const std::vector<std::string>& files);
    void runScript(const std::string& folder, const std::string& version);
    void runInitialisationProcedures();
    void showTimes();
    // The description file of the current version, read once per version.
    const IniProfile& description();

    ImportSession& session_;
    RunPort& port_;
    const VersionGate& gate_;
    BackupStep& backup_;
    DataFileLoader& loader_;
    ScriptStep& script_;
    std::function<void()> reconcileStockLinks_;
    const std::string& packageDir_;

    std::chrono::system_clock::time_point FStartTime, FEndTime;
    std::string FDescFile;
    int32_t FFileId = 0;
    std::string FDataFile;
    std::vector<std::string> FEntryList; // the field list of the current file
    std::optional<IniProfile> description_;
    std::string descriptionFile_;
    bool reconcile_ = false; // a file entry of this run had file id 60 or more, or one of an earlier run
};

} // namespace rv
