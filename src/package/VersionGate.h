#pragma once
// package/ — the update package as files: the INI profile reader, the field lists of its entries,
// and the version gate that compares the package with the connected database. Built on db/ (the
// gate reads configuration values) and support/.
#include "db/ImportSession.h"
#include "package/PackageModel.h"
#include "package/SealCheck.h"
#include "support/RunPort.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rv {

// The update package as the wizard reads it ("RVIMPORT.INI" in the package folder), and the
// version gate that runs after every connect: database structure version against the package's
// DBVERS, the edition, the current data version against DATAVERS, and the list of pending versions.
class VersionGate {
public:
    // packageDir ends with its separator.
    VersionGate(ImportSession& session, RunPort& port, const std::string& packageDir);
    // The keys a seal must be signed with, and whether a package must be sealed. Set before the
    // first connect.
    void SetSealPolicy(SealPolicy policy) { seal_.SetPolicy(std::move(policy)); }

    // The package's seal, before anything else after a connect (before the run guard is taken)
    // and again at Finish: a package whose seal does not hold raises ESealBroken, and the gate
    // counts as failed with it. Large packages show their progress: the hashing reads every file.
    void CheckSeal();
    void ibdbAfterConnect(Connection& connection);
    void checkVersions(Connection& connection);
    std::string ReadPackageValue(const std::string& section, const std::string& key) const;
    void BuildVersionList();

    // The pending versions, entries of the package's [VERSIONS] list, in key order.
    const std::vector<VersionEntry>& FVersionList() const { return versionList_; }
    // The package as read at the last connect.
    const UpdatePackage& Package() const;
    // Where the run reads the package from: for a sealed package the checked copy, else the
    // package's own folder; with its separator.
    const std::string& PackageFolder() const;
    // "P" for the professional edition, "L" otherwise: the section of the description files.
    const std::string& FEdition() const { return edition_; }
    // An earlier run recorded a version that asked for the stock-link reconciliation and did not
    // finish it: this run reconciles, even with no version pending.
    bool ReconcilePending() const { return reconcilePending_; }
    // The database's structure version (configuration value 10100) and the package's DBVERS, as
    // the last gate read them.
    int32_t StructureVersion() const { return structureVersion_; }
    int32_t PackageStructureVersion() const { return packageStructureVersion_; }
    // The last gate failed after the connect had succeeded: its error went to the caller of the
    // connect, and nothing was changed. PackageFault: the package could not be read (an unreadable
    // or undecodable package file, a bad version entry, a reserved file id); otherwise the
    // database's configuration could not be read.
    bool Failed() const { return failed_; }
    bool PackageFault() const { return packageFault_; }
    // The package's seal does not hold (or is missing where the settings require one): refused
    // before anything was compared or changed.
    bool SealFault() const { return sealFault_; }
    // The seal as the last gate found it.
    const SealReport& Seal() const { return sealReport_; }
    const std::string& FailureCause() const { return failureCause_; }

private:
    bool readReconcilePending(Connection& connection) const;
    void checkSeal();
    // A failure of the gate after the connect: recorded for the caller, logged, and raised on.
    void failed(std::exception_ptr error);
    // A damaged package file (no version list, not one entry, a list or an entry cut short) is
    // refused as unreadable before anything is compared: a download cut off must never pass for a
    // package with nothing to do. Whatever else the profile rules read runs as they read it.
    void checkPackageFile(const UpdatePackage& package) const;
    // A file entry of a pending version that uses a file id the import log reserves for the
    // wizard's own marks would overwrite them: such a package is refused before anything changes.
    void checkReservedFileIds() const;

    ImportSession& session_;
    RunPort& port_;
    const std::string& packageDir_;
    std::string usedDir_; // the checked copy of a sealed package; empty: the package's own folder
    mutable std::optional<UpdatePackage> package_; // "RVIMPORT.INI", read once per connect
    std::vector<VersionEntry> versionList_;
    std::string edition_;
    bool reconcilePending_ = false;
    int32_t structureVersion_ = 0, packageStructureVersion_ = 0;
    bool failed_ = false;
    bool packageFault_ = false;
    bool sealFault_ = false;
    SealCheck seal_;
    SealReport sealReport_;
    std::string failureCause_;
};

} // namespace rv
