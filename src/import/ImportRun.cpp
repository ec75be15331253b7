#include "import/ImportRun.h"

#include "db/FBMetaInfo.h"
#include "db/IBErrors.h"
#include "db/ImportLog.h"
#include "support/Errors.h"
#include "support/Latin1.h"
#include "support/LocalTime.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"
#include "support/Text.h"

#include <ctime>
#include <filesystem>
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

// The bytes of a version's data files: where the package counts no lines, they measure how far the
// version is. An entry that cannot be read counts nothing here; the run names it when it gets there.
int64_t versionBytes(const VersionDescription& description, const std::vector<GroupEntry>& groups)
{
    int64_t bytes = 0;
    try {
        for (const GroupEntry& group : groups)
            for (const FileEntry& file : description.Files(group)) {
                std::error_code ec;
                const auto size = std::filesystem::file_size(MapPath(description.DataPath(file)), ec);
                bytes += ec ? 0 : static_cast<int64_t>(size);
            }
    } catch (const std::exception&) {
        return 0;
    }
    return bytes;
}

} // namespace

ImportRun::ImportRun(ImportSession& session, RunPort& port, const VersionGate& gate, BackupStep& backup,
                     DataFileLoader& loader, ScriptStep& script, std::function<void()> reconcileStockLinks)
    : session_(session), port_(port), gate_(gate), backup_(backup), loader_(loader), script_(script),
      reconcileStockLinks_(std::move(reconcileStockLinks))
{
}

void ImportRun::JvWizardFinishButtonClick()
{
    FStartTime = std::chrono::system_clock::now();
    versionsApplied_.clear();
    filesLoaded_.clear();
    timeLines_.clear();
    session_.SetRecTotal(0);
    session_.SetRecNo(0);
    reconcile_ = gate_.ReconcilePending();

    port_.SetState(TImportState::isImporting);
    // A copy: the list belongs to the gate, which a reconnect from the window could rebuild.
    const std::vector<VersionEntry> versions = gate_.FVersionList();
    if (!versions.empty() && !backup_.BackUpBeforeFirstChange())
        return; // nothing was changed; the state says why
    for (std::size_t v = 0; v < versions.size() && port_.State() == TImportState::isImporting; ++v) {
        const auto began = std::chrono::steady_clock::now();
        const int32_t number = versions[v].number.Value();
        port_.Report(VersionStarted{number, Latin1ToUtf8(versions[v].caption)});
        try {
            importVersion(versions[v]);
        } catch (...) {
            reportVersionEnd(number, began);
            throw;
        }
        reportVersionEnd(number, began);
    }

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

void ImportRun::reportVersionEnd(int32_t version, std::chrono::steady_clock::time_point began)
{
    const bool applied = !versionsApplied_.empty() && versionsApplied_.back() == version;
    port_.Report(VersionEnded{version,
                              applied                                          ? "applied"
                                  : port_.State() == TImportState::isCancelled ? "cancelled"
                                                                               : "failed",
                              SecondsSince(began)});
}

void ImportRun::importVersion(const VersionEntry& entry)
{
    const std::string& version = entry.number.Text();
    port_.ShowText(Control::lblImportVers, Latin1ToUtf8(str::ImportVersionStart + version + str::ImportVersionStarted));
    port_.ShowText(Control::lblImportCaption, Latin1ToUtf8(entry.caption));
    session_.SetCurDataVersion(entry.number.Value());
    FDataFile.clear();
    loading_ = false;
    const std::string folder = gate_.PackageFolder() + entry.folder; // as the description names it

    try {
        const VersionDescription& description = gate_.Package().Description(entry);
        if (!description.Inside())
            throw EFileError(str::Format(str::OutsidePackage, Latin1ToUtf8(entry.raw)));
        importGroups(description);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!port_.Stopped(error)) {
            std::string cause = ErrorText(error);
            const std::string line = std::to_string(session_.RecNo());
            if (IsConnectionLost(error))
                cause
                    = (!loading_ ? std::string(str::ConnectionLost)
                                 : str::Format(str::ConnectionLostAtLine, ShownPath(MapPath(folder + FDataFile)), line))
                    + "\n" + cause;
            else if (loading_) // the file and line the person finds the failing data in
                cause = str::Format(str::DataLineFailed, ShownPath(MapPath(folder + FDataFile)), line) + "\n" + cause;
            port_.SetCause(str::Format(str::VersionFailedBecause, version, cause));
            port_.SetState(TImportState::isGroupFailed);
        }
        throw;
    }
    if (port_.State() != TImportState::isImporting)
        return;
    runScript(gate_.Package().Description(entry), entry);
    if (port_.State() == TImportState::isCancelled)
        return; // the script resumes at its next run; the version is not done
    runInitialisationProcedures();
    // The mark goes in first: a run that ends after this data version and before the
    // reconciliation has finished leaves it for the next run.
    if (reconcile_)
        ImportLog(session_.Database()).Set(importlog::kReconcileVersion, importlog::kReconcilePending, 1);
    session_.Config().WriteInteger(configid::kDataVersion, session_.CurDataVersion());
    versionsApplied_.push_back(session_.CurDataVersion());
}

void ImportRun::importGroups(const VersionDescription& description)
{
    session_.SetRecDone(0);
    port_.ShowProgress(Control::AllSteps, 0);
    port_.ProcessEvents();
    if (description.List(gate_.FEdition()).Count() <= 0) {
        port_.SetCause(description.Exists()
                           ? str::Format(str::DescriptionWithoutGroups, description.ShownPath(), gate_.FEdition())
                           : str::Format(str::DescriptionMissing, description.ShownPath()));
        port_.SetState(TImportState::isGroupFailed);
        return;
    }
    const std::vector<GroupEntry> groups = description.Groups(gate_.FEdition());
    int32_t total = 0;
    for (const GroupEntry& group : groups)
        total = WrappingAdd(total, group.RecordCount()); // a count that is no number raises here
    session_.SetRecTotal(total);
    loader_.BeginVersion(versionBytes(description, groups));
    checkFileIds(description, groups);
    for (std::size_t g = 0; g < groups.size() && port_.State() == TImportState::isImporting; ++g) {
        port_.ShowText(Control::lblImportGroup, Latin1ToUtf8(groups[g].caption));
        port_.ProcessEvents();
        importFiles(description, description.Files(groups[g]));
    }
}

void ImportRun::importFiles(const VersionDescription& description, const std::vector<FileEntry>& files)
{
    for (std::size_t f = 0; f < files.size() && port_.State() == TImportState::isImporting; ++f) {
        const FileEntry& file = files[f];
        FDataFile = file.dataFile;
        port_.ShowText(Control::lblImportInfo, Latin1ToUtf8(file.caption + " " + FDataFile));
        port_.ProcessEvents();
        if (file.id.Value() >= 60) // an id that is no number raises here
            reconcile_ = true;
        const std::vector<FieldDescriptor> fields = description.Fields(file);
        const std::string path = description.DataPath(file);
        if (!IsInsideFolder(path, gate_.PackageFolder()))
            throw EFileError(str::Format(str::OutsidePackage, Latin1ToUtf8(file.raw)));
        if (FileExists(path)) {
            loading_ = true;
            loader_.LoadDataFile(path, file, fields);
            loading_ = false;
            filesLoaded_.push_back(loader_.LastFile());
        } else // skipped, as it always was, but no longer in silence
            port_.Warn(
                str::Format(str::DataFileMissing, ShownPath(MapPath(path)), std::to_string(session_.CurDataVersion())));
    }
}

void ImportRun::runScript(const VersionDescription& description, const VersionEntry& version)
{
    const std::string script = description.ScriptPath();
    if (!FileExists(script))
        return;
    // Version 95's script works on the eBay mapping, which not every database has.
    if (version.number.Text() == "95" && !TFBMetaInfo(session_.Database()).TableExists("EBAY_PART_MAPPING"))
        return;
    script_.ExecScript(script);
}

void ImportRun::runInitialisationProcedures()
{
    TFBMetaInfo meta(session_.Database());
    for (const char* name :
         {"init_all_ebay_shop_mapping", "init_all_ebay_titel_mapping", "init_all_ebay_versand_mappping"}) {
        const std::string present = presentProcedure(meta, name, port_);
        if (!present.empty())
            ExecProcedure(present);
    }
}

void ImportRun::showTimes()
{
    timeLines_ = {str::Format(str::StartTime, longTime(FStartTime)), str::Format(str::EndTime, longTime(FEndTime))};
    port_.ShowText(Control::lblStartTime, timeLines_[0]);
    port_.ShowText(Control::lblEndTime, timeLines_[1]);
}

void ImportRun::checkFileIds(const VersionDescription& description, const std::vector<GroupEntry>& groups)
{
    std::map<int32_t, const FileEntry*> seen; // file id -> the first entry with it
    std::vector<std::vector<FileEntry>> lists;
    lists.reserve(groups.size());
    for (const GroupEntry& group : groups) {
        lists.push_back(description.Files(group));
        for (const FileEntry& file : lists.back()) {
            if (!file.id.Valid())
                continue; // a bad id fails where the run reads it
            const auto [first, inserted] = seen.emplace(file.id.Value(), &file);
            if (!inserted)
                throw EFileError(str::Format(str::DuplicateFileId, description.ShownPath(), file.id.Text(),
                                             Latin1ToUtf8(first->second->raw), Latin1ToUtf8(file.raw)));
        }
    }
}

void ImportRun::ExecProcedure(const std::string& name)
{
    Transaction& transaction = session_.DataTransaction();
    try {
        transaction.StartTransaction();
        session_.Procedure().SetStoredProcName(name);
        session_.Procedure().ExecProc();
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
