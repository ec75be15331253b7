#include "package/VersionGate.h"

#include "db/IBErrors.h"
#include "db/ImportLog.h"
#include "package/PackageFileCheck.h"
#include "support/Errors.h"
#include "support/Latin1.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"
#include "support/Text.h"

#include <cctype>

namespace rv {

VersionGate::VersionGate(ImportSession& session, RunPort& port, const std::string& packageDir)
    : session_(session), port_(port), packageDir_(packageDir)
{
}

const std::string& VersionGate::PackageFolder() const
{
    return usedDir_.empty() ? packageDir_ : usedDir_;
}

const UpdatePackage& VersionGate::Package() const
{
    if (!package_)
        package_.emplace(PackageFolder());
    return *package_;
}

std::string VersionGate::ReadPackageValue(const std::string& section, const std::string& key) const
{
    return Package().Profile().ReadString(section, key);
}

void VersionGate::CheckSeal()
{
    failed_ = sealFault_ = packageFault_ = false;
    failureCause_.clear();
    try {
        checkSeal();
    } catch (...) {
        failed(std::current_exception());
    }
}

void VersionGate::ibdbAfterConnect(Connection& connection)
{
    failed_ = false;
    packageFault_ = false;
    sealFault_ = false;
    failureCause_.clear();
    package_.reset(); // read anew at every connect, once
    port_.Log(str::Format(str::LogConnected, connection.ConnectionString()));
    try {
        checkVersions(connection);
    } catch (...) {
        failed(std::current_exception());
    }
}

void VersionGate::failed(std::exception_ptr error)
{
    // The connection stands; the package (its seal, its own errors) or the database's
    // configuration could not be read. Nothing was changed.
    failed_ = true;
    try {
        std::rethrow_exception(error);
    } catch (const ESealBroken&) {
        sealFault_ = true;
    } catch (const EFileError&) {
        packageFault_ = true;
    } catch (const EConvertError&) {
        packageFault_ = true;
    } catch (...) {
    }
    failureCause_ = ErrorText(error);
    port_.SetCause(failureCause_); // logged as the error it is, like every cause

    std::rethrow_exception(error);
}

void VersionGate::checkVersions(Connection& connection)
{
    const UpdatePackage& package = package_.emplace(PackageFolder());
    const int32_t dbVers = package.RequiredStructureVersion();
    TrvConfig& config = session_.Config();
    config.SetDatabase(&connection);
    const int32_t databaseVersion = config.ReadInteger(configid::kStructureVersion, 10);
    structureVersion_ = databaseVersion;
    packageStructureVersion_ = dbVers;
    if (databaseVersion < dbVers) {
        port_.SetState(TImportState::isDbOutdated);
        return;
    }
    // The edition is the text configuration value 10001: "P" for the professional edition.
    const std::string edition = Trim(config.ReadString(configid::kEdition, "L"));
    edition_ = edition.size() == 1 && std::toupper(static_cast<unsigned char>(edition[0])) == 'P' ? "P" : "L";

    session_.SetCurDataVersion(config.ReadInteger(configid::kDataVersion, 10));
    port_.ShowText(Control::lblCurDataVers1, std::to_string(session_.CurDataVersion()));
    const int32_t dataVers = package.MinimumDataVersion();
    if (session_.CurDataVersion() < dataVers) {
        port_.SetState(TImportState::isDataTooOld);
        return;
    }
    // After the two refusals that need no version list: a database too old for the package is told
    // so whatever else the package file holds.
    checkPackageFile(package);
    reconcilePending_ = readReconcilePending(connection);
    BuildVersionList();
    checkReservedFileIds();
    std::string pending;
    for (const VersionEntry& entry : versionList_)
        pending += (pending.empty() ? "" : ", ") + entry.number.Text();
    port_.Log(str::Format(str::LogVersions, std::to_string(databaseVersion), std::to_string(dbVers),
                          std::to_string(session_.CurDataVersion()), std::to_string(dataVers), edition_,
                          pending.empty() ? "-" : pending)
              + (reconcilePending_ ? str::LogReconcilePending : ""));
}

void VersionGate::checkSeal()
{
    bool shown = false;
    usedDir_.clear(); // until the check has said where the package is read from
    package_.reset();
    StagedPackage checked = seal_.Stage(packageDir_, SealProgressInTenths([&](int percent) {
                                            shown = true;
                                            port_.ShowText(Control::lblStepinfo,
                                                           str::Format(str::SealProgressText, std::to_string(percent)));
                                        }));
    sealReport_ = std::move(checked.report);
    if (shown)
        port_.ShowText(Control::lblStepinfo, str::IntroStepinfo);
    if (sealReport_.state == SealState::Broken)
        throw ESealBroken(sealReport_.cause);
    port_.Log(SealLogLine(sealReport_));
    if (sealReport_.state == SealState::Unsealed && seal_.KeysSet())
        port_.Warn(str::SealMissingWarning); // the seal taken away is no silent way around it
    if (checked.folder != packageDir_) {
        usedDir_ = checked.folder;
        port_.Log(str::Format(str::LogSealStaged, usedDir_));
        // Messages name the package's files where the person finds them, not in the copy.
        ShowFolderAs(MapPath(usedDir_), MapPath(packageDir_));
    }
}

bool VersionGate::readReconcilePending(Connection& connection) const
{
    try {
        return ImportLog(connection).Get(importlog::kReconcileVersion, importlog::kReconcilePending) != 0;
    } catch (const EIB_ISCError& e) {
        // Only this one code is read as "no log"; any other database error goes on to the caller.
        if (e.ERRCODE == isc::prcnotdef)
            return false; // a database without an import log has no mark either
        throw;
    }
}

// Looks only at versions still to be installed, and in them only at the groups of the database's
// edition. A file without a valid id is passed over.
void VersionGate::checkReservedFileIds() const
{
    for (const VersionEntry& entry : versionList_) {
        const VersionDescription* read = nullptr;
        try {
            read = &Package().Description(entry);
        } catch (const EFileError&) {
            continue; // the run reports a description file it cannot read, where it reads it
        }
        for (const GroupEntry& group : read->Groups(edition_))
            for (const FileEntry& file : read->Files(group))
                if (file.id.Valid() && importlog::IsReservedFileId(file.id.Value()))
                    throw EFileError(str::Format(str::ReservedFileId, read->ShownPath(), file.id.Text()));
    }
}

void VersionGate::checkPackageFile(const UpdatePackage& package) const
{
    FindingList findings;
    CheckPackageFile(package, findings);
    if (const PackageFinding* fault = findings.FirstDamage()) {
        const std::string where = fault->line > 0 ? MapPath(package.FilePath()) + ":" + std::to_string(fault->line)
                                                  : MapPath(package.FilePath());
        throw EFileError(str::Format(str::PackageFileBroken, where, fault->message));
    }
}

void VersionGate::BuildVersionList()
{
    port_.ClearList(Control::JvInstallLabel);
    versionList_.clear();
    for (VersionEntry& entry : Package().Versions()) {
        // Keeps only versions above the database's: at 1001, a package with 1001 and 1002 lists
        // 1002 alone.
        if (entry.number.Value() <= session_.CurDataVersion()) // a version that is no number raises here
            continue;
        // Shown before the move below, which takes the number and caption out of entry.
        port_.AddListLine(Control::JvInstallLabel, Latin1ToUtf8(entry.number.Text() + " " + entry.caption));
        versionList_.push_back(std::move(entry));
    }
    if (versionList_.empty() && !reconcilePending_)
        port_.SetState(TImportState::isUpToDate);
}

} // namespace rv
