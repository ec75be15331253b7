/*
 * Checks the package file from its COMMON section down to the single version entries and adds what
 * it finds to the caller's list. Without a version section it stops early; otherwise the list is
 * checked as a whole before each entry is held against the minimum data version and its
 * predecessor.
 */
#include "package/PackageFileCheck.h"

#include "support/Latin1.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"

#include <optional>
#include <tuple>

namespace rv {

void CheckPackageFile(const UpdatePackage& package, FindingList& findings,
                      const std::function<void(const VersionEntry&)>& eachVersion)
{
    const std::string file = MapPath(package.FilePath()); // its name on disk
    const IniProfile& ini = package.Profile();
    if (!ini.HasSection("COMMON"))
        findings.note({file, 0}, str::CheckCommonMissing);
    // The fallbacks repeat those of UpdatePackage and must change with them. An empty value takes
    // the default without a note.
    for (const auto& [key, value, fallback] :
         {std::tuple{"DBVERS", package.StructureVersion(), "0"}, std::tuple{"DATAVERS", package.DataVersion(), "10"}})
        if (!value.Text().empty() && !value.Valid())
            findings.note({file, ini.LineOf("COMMON", key)},
                          str::Format(str::CheckDefaultApplies, key, Latin1ToUtf8(value.Text()), fallback));

    const ListSection list = package.VersionList();
    if (!list.present) {
        findings.error({file, 0}, str::CheckVersionsMissing);
        return;
    }
    // The version list binds its COUNT: a file cut after an entry must not pass for a shorter package.
    findings.checkList(list, file, EmptyEntry::PassedOver, true);
    std::optional<int32_t> previous;
    for (const VersionEntry& entry : package.Versions()) {
        // An entry that fails here is not compared, and the next one is measured against the last
        // usable number.
        if (!findings.enoughFields(entry, 4) || !findings.wholeNumber(entry, "Version", entry.number))
            continue;
        const int32_t version = entry.number.Value();
        if (version <= package.MinimumDataVersion())
            findings.error(entry.place,
                           str::Format(str::CheckVersionNotAbove, entry.number.Text(),
                                       std::to_string(package.MinimumDataVersion())));
        if (previous && version <= *previous)
            findings.error(entry.place,
                           str::Format(str::CheckVersionOrder, entry.number.Text(), std::to_string(*previous)));
        // Taken over even after an error: 12, 15, 13, 14 reports only 13, because 14 is compared
        // with 13.
        previous = version;
        // The default argument is an empty function, and calling that would throw.
        if (eachVersion)
            eachVersion(entry);
    }
}

} // namespace rv
