#include "import/ImportRun.h"

#include "db/FBMetaInfo.h"
#include "db/IBErrors.h"
#include "db/ImportLog.h"
#include "package/FieldList.h"
#include "package/IniProfile.h"
#include "support/Errors.h"
#include "support/Latin1.h"
#include "support/LocalTime.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"
#include "support/Text.h"
#include "support/WholeNumber.h"

#include <ctime>
#include <map>

namespace rv {

namespace {

// A time of day as hh:mm:ss. Not the locale's format: the window sets the locale from the
// environment and the console does not, and both must show the same German times.
std::string longTime(std::chrono::system_clock::time_point t)
{
    return FormatLocalTime("%H:%M:%S", std::chrono::system_clock::to_time_t(t));
}

// The catalogue keeps unquoted names in upper case; the run names its initialisation procedures in
// lower case. The one called is the one an unquoted call reaches, the upper-case name. A procedure
// kept only under its quoted lower-case name cannot be called in dialect 1, where "..." is a
// string: it is passed over, and the person is told.
std::string presentProcedure(TFBMetaInfo& meta, const std::string& name, RunPort& port)
{
    const std::string upper = UpperAscii(name);
    if (meta.ProcedureExists(upper))
        return upper;
    if (meta.ProcedureExists(name))
        port.Warn(str::Format(str::InitProcedureQuotedOnly, name));
    return {};
}

} // namespace

ImportRun::ImportRun(ImportSession& session, RunPort& port, const VersionGate& gate, BackupStep& backup,
                       DataFileLoader& loader, ScriptStep& script, std::function<void()> reconcileStockLinks,
                       const std::string& packageDir)
    : session_(session), port_(port), gate_(gate), backup_(backup), loader_(loader), script_(script),
      reconcileStockLinks_(std::move(reconcileStockLinks)), packageDir_(packageDir)
{
}

void ImportRun::JvWizardFinishButtonClick()
{
    FStartTime = std::chrono::system_clock::now();
    session_.FRecTotal = 0;
    session_.FRecNo = 0;
    reconcile_ = gate_.ReconcilePending();

    port_.SetState(TImportState::isImporting);
    // A copy: the list belongs to the gate, which a reconnect from the window could rebuild.
    const std::vector<std::string> versions = gate_.FVersionList();
    if (!versions.empty() && !backup_.BackUpBeforeFirstChange())
        return; // nothing was changed; the state says why
    for (std::size_t v = 0; v < versions.size() && port_.State() == TImportState::isImporting; ++v)
        importVersion(versions[v]);

    if (port_.State() == TImportState::isImporting && reconcile_) {
        port_.SetState(TImportState::isDbCheck);
        reconcileStockLinks_();
    }
    if (port_.State() == TImportState::isDbCheck || port_.State() == TImportState::isImporting) {
        backup_.UpdateFinished();
        FEndTime = std::chrono::system_clock::now();
        showTimes();
        port_.SetState(TImportState::isFinished);
    }
}

void ImportRun::importVersion(const std::string& entry)
{
    const std::string version = FieldValue(entry, ';', 0);
    port_.ShowText(Control::lblImportVers, Latin1ToUtf8(str::ImportVersionStart + version + str::ImportVersionStarted));
    port_.ShowText(Control::lblImportCaption, Latin1ToUtf8(FieldValue(entry, ';', 1)));
    session_.FCurDataVersion = StrToInt(version);
    const std::string folder = packageDir_ + FieldValue(entry, ';', 2);
    FDescFile = folder + FieldValue(entry, ';', 3);
    FDataFile.clear();

    try {
        if (!IsInsideFolder(FDescFile, packageDir_))
            throw EFileError(str::Format(str::OutsidePackage, entry));
        importGroups(folder);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!port_.Stopped(error)) {
            std::string cause = ErrorText(error);
            if (IsConnectionLost(error))
                cause = (FDataFile.empty() ? std::string(str::ConnectionLost)
                                           : str::Format(str::ConnectionLostAtLine, MapPath(folder + FDataFile),
                                                         std::to_string(session_.FRecNo)))
                    + "\n" + cause;
            port_.SetCause(str::Format(str::VersionFailedBecause, version, cause));
            port_.SetState(TImportState::isGroupFailed);
        }
        throw;
    }
    if (port_.State() != TImportState::isImporting)
        return;
    runScript(folder, version);
    if (port_.State() == TImportState::isCancelled)
        return; // the script resumes at its next run; the version is not done
    runInitialisationProcedures();
    // The mark goes in first: a run that ends after this data version and before the
    // reconciliation has finished leaves it for the next run.
    if (reconcile_)
        ImportLog(session_.ibdb).Set(importlog::kReconcileVersion, importlog::kReconcilePending, 1);
    session_.FConfig.WriteInteger(configid::kDataVersion, session_.FCurDataVersion);
}

void ImportRun::importGroups(const std::string& folder)
{
    std::vector<std::string> groups;
    if (!LoadGroupList(groups)) {
        const std::string shown = MapPath(FDescFile); // the name on disk
        port_.SetCause(FileExists(FDescFile) ? str::Format(str::DescriptionWithoutGroups, shown, gate_.FEdition())
                                             : str::Format(str::DescriptionMissing, shown));
        port_.SetState(TImportState::isGroupFailed);
        return;
    }
    session_.FRecTotal = SumGroupRecords(groups);
    checkFileIds(groups);
    for (std::size_t g = 0; g < groups.size() && port_.State() == TImportState::isImporting; ++g) {
        port_.ShowText(Control::lblImportGroup, Latin1ToUtf8(FieldValue(groups[g], ';', 0)));
        port_.ProcessEvents();
        std::vector<std::string> files;
        if (LoadFileList(files, FieldValue(groups[g], ';', 1)))
            importFiles(folder, files);
    }
}

void ImportRun::importFiles(const std::string& folder, const std::vector<std::string>& files)
{
    for (std::size_t f = 0; f < files.size() && port_.State() == TImportState::isImporting; ++f) {
        const std::string& file = files[f];
        session_.stp.SetStoredProcName(FieldValue(file, ';', 3));
        FDataFile = FieldValue(file, ';', 2);
        port_.ShowText(Control::lblImportInfo, Latin1ToUtf8(FieldValue(file, ';', 1) + " " + FDataFile));
        port_.ProcessEvents();
        FFileId = StrToInt(FieldValue(file, ';', 0));
        if (FFileId >= 60)
            reconcile_ = true;
        LoadFieldList(FieldValue(file, ';', 4));
        if (!IsInsideFolder(folder + FDataFile, packageDir_))
            throw EFileError(str::Format(str::OutsidePackage, file));
        if (FileExists(folder + FDataFile))
            loader_.LoadDataFile(folder + FDataFile, FFileId, FEntryList);
        else // skipped, as it always was, but no longer in silence
            port_.Warn(str::Format(str::DataFileMissing, MapPath(folder) + FDataFile,
                                   std::to_string(session_.FCurDataVersion)));
    }
}

void ImportRun::runScript(const std::string& folder, const std::string& version)
{
    const std::string script = folder + "update.sql";
    if (!FileExists(script))
        return;
    // Version 95's script works on the eBay mapping, which not every database has.
    if (version == "95" && !TFBMetaInfo(session_.ibdb).TableExists("EBAY_PART_MAPPING"))
        return;
    script_.ExecScript(script);
}

void ImportRun::runInitialisationProcedures()
{
    TFBMetaInfo meta(session_.ibdb);
    for (const char* name :
         {"init_all_ebay_shop_mapping", "init_all_ebay_titel_mapping", "init_all_ebay_versand_mappping"}) {
        const std::string present = presentProcedure(meta, name, port_);
        if (!present.empty())
            ExecProcedure(present);
    }
}

void ImportRun::showTimes()
{
    port_.ShowText(Control::lblStartTime, str::Format(str::StartTime, longTime(FStartTime)));
    port_.ShowText(Control::lblEndTime, str::Format(str::EndTime, longTime(FEndTime)));
}

const IniProfile& ImportRun::description()
{
    if (!description_ || descriptionFile_ != FDescFile) {
        description_.emplace(FDescFile);
        descriptionFile_ = FDescFile;
    }
    return *description_;
}

bool ImportRun::LoadGroupList(std::vector<std::string>& list)
{
    session_.FRecDone = 0;
    port_.ShowProgress(Control::AllSteps, 0);
    port_.ProcessEvents();
    int count = 0;
    for (std::string& entry : ReadIniList(description(), gate_.FEdition(), &count))
        list.push_back(std::move(entry));
    return count > 0;
}

int32_t ImportRun::SumGroupRecords(const std::vector<std::string>& list)
{
    int32_t total = 0;
    for (const std::string& group : list) {
        const std::string count = Trim(FieldValue(group, ';', 2));
        int32_t n = 0;
        if (!TryStrToInt(count, n)) {
            if (!count.empty())
                StrToInt(count); // raises the conversion error naming the text
            n = 0;
        }
        total = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(n));
    }
    return total;
}

void ImportRun::checkFileIds(const std::vector<std::string>& groups)
{
    std::map<int32_t, std::string> seen; // file id -> the first entry with it
    for (const std::string& group : groups)
        for (const std::string& file : ReadIniList(description(), FieldValue(group, ';', 1))) {
            int32_t id = 0;
            if (!TryStrToInt(FieldValue(file, ';', 0), id))
                continue; // a bad id fails where the run reads it
            const auto [first, inserted] = seen.emplace(id, file);
            if (!inserted)
                throw EFileError(str::Format(str::DuplicateFileId, MapPath(FDescFile), std::to_string(id),
                                             Latin1ToUtf8(first->second), Latin1ToUtf8(file)));
        }
}

bool ImportRun::LoadFileList(std::vector<std::string>& list, const std::string& section)
{
    int count = 0;
    list = ReadIniList(description(), section, &count);
    return count > 0;
}

void ImportRun::LoadFieldList(const std::string& section)
{
    FEntryList = ReadIniList(description(), section);
}

void ImportRun::ExecProcedure(const std::string& name)
{
    Transaction& transaction = session_.IBOTransaction;
    try {
        transaction.StartTransaction();
        session_.stp.SetStoredProcName(name);
        session_.stp.ExecProc();
        transaction.Commit();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        transaction.Rollback(); // only a failing rollback passes an error on
        if (port_.Stopped(error))
            throw; // the version is not done: its data version stays unwritten
        // The run goes on as if it had succeeded; the person and the log learn of it.
        port_.Warn(str::Format(str::InitProcedureFailed, name, ErrorText(error)));
    }
}

} // namespace rv
