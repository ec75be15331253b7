#include "package/VersionGate.h"

#include "db/IBErrors.h"
#include "db/ImportLog.h"
#include "package/FieldList.h"
#include "package/IniProfile.h"
#include "support/Errors.h"
#include "support/Latin1.h"
#include "support/ResourceStrings.h"
#include "support/WholeNumber.h"

#include <cctype>
#include <optional>

namespace rv {

VersionGate::VersionGate(ImportSession& session, RunPort& port, const std::string& packageDir)
    : session_(session), port_(port), packageDir_(packageDir)
{
}

const IniProfile& VersionGate::package() const
{
    if (!package_)
        package_.emplace(packageDir_ + "RVIMPORT.INI");
    return *package_;
}

std::string VersionGate::ReadPackageValue(const std::string& section, const std::string& key) const
{
    return package().ReadString(section, key);
}

void VersionGate::ibdbAfterConnect(Connection& connection)
{
    failed_ = false;
    packageFault_ = false;
    failureCause_.clear();
    package_.reset(); // read anew at every connect, once
    port_.Log(str::Format(str::LogConnected, connection.ConnectionString()));
    try {
        checkVersions(connection);
    } catch (...) {
        // The connection stands; the package (its own errors) or the database's configuration
        // could not be read. Nothing was changed.
        failed_ = true;
        try {
            throw;
        } catch (const EFileError&) {
            packageFault_ = true;
        } catch (const EConvertError&) {
            packageFault_ = true;
        } catch (...) {
        }
        failureCause_ = ErrorText(std::current_exception());
        port_.Log(std::string(str::CauseHeading) + " " + failureCause_);
        throw;
    }
}

void VersionGate::checkVersions(Connection& connection)
{
    int32_t dbVers = 0;
    if (!TryStrToInt(ReadPackageValue("COMMON", "DBVERS"), dbVers))
        dbVers = 0;
    TrvConfig& config = session_.FConfig;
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

    session_.FCurDataVersion = config.ReadInteger(configid::kDataVersion, 10);
    port_.ShowText(Control::lblCurDataVers1, std::to_string(session_.FCurDataVersion));
    int32_t dataVers = 10;
    if (!TryStrToInt(ReadPackageValue("COMMON", "DATAVERS"), dataVers))
        dataVers = 10;
    if (session_.FCurDataVersion < dataVers) {
        port_.SetState(TImportState::isDataTooOld);
        return;
    }
    reconcilePending_ = readReconcilePending(connection);
    BuildVersionList();
    checkReservedFileIds();
    std::string pending;
    for (const std::string& entry : versionList_)
        pending += (pending.empty() ? "" : ", ") + FieldValue(entry, ';', 0);
    port_.Log(str::Format(str::LogVersions, std::to_string(databaseVersion), std::to_string(dbVers),
                          std::to_string(session_.FCurDataVersion), std::to_string(dataVers), edition_,
                          pending.empty() ? "-" : pending)
              + (reconcilePending_ ? str::LogReconcilePending : ""));
}

bool VersionGate::readReconcilePending(Connection& connection) const
{
    try {
        return ImportLog(connection).Get(importlog::kReconcileVersion, importlog::kReconcilePending) != 0;
    } catch (const EIB_ISCError& e) {
        if (e.ERRCODE == isc::prcnotdef)
            return false; // a database without an import log has no mark either
        throw;
    }
}

void VersionGate::checkReservedFileIds() const
{
    for (const std::string& entry : versionList_) {
        const std::string descFile = packageDir_ + FieldValue(entry, ';', 2) + FieldValue(entry, ';', 3);
        std::optional<IniProfile> read;
        try {
            read.emplace(descFile);
        } catch (const EFileError&) {
            continue; // the run reports a description file it cannot read, where it reads it
        }
        const IniProfile& description = *read;
        for (const std::string& group : ReadIniList(description, edition_))
            for (const std::string& file : ReadIniList(description, FieldValue(group, ';', 1))) {
                int32_t fileId = 0;
                if (TryStrToInt(FieldValue(file, ';', 0), fileId) && importlog::IsReservedFileId(fileId))
                    throw EFileError(str::Format(str::ReservedFileId, descFile, std::to_string(fileId)));
            }
    }
}

void VersionGate::BuildVersionList()
{
    port_.ClearList(Control::JvInstallLabel);
    versionList_.clear();
    for (const std::string& entry : ReadIniList(package(), "VERSIONS")) {
        if (FieldCount(entry, ';') == 0)
            continue;
        const int32_t version = StrToInt(FieldValue(entry, ';', 0));
        if (version <= session_.FCurDataVersion)
            continue;
        versionList_.push_back(entry);
        port_.AddListLine(Control::JvInstallLabel,
                          Latin1ToUtf8(FieldValue(entry, ';', 0) + " " + FieldValue(entry, ';', 1)));
    }
    if (versionList_.empty() && !reconcilePending_)
        port_.SetState(TImportState::isUpToDate);
}

} // namespace rv
