#include "package/PackageFileCheck.h"

#include "support/Latin1.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace rv {

namespace {

// The version list as the rules read it, told apart from a list cut short: a file that ends before
// its first entry, one whose COUNT reaches past the last entry there, or one that stops inside an
// entry's fields is damage; every other oddity (a missing or empty key in between, keys above
// COUNT, a COUNT that is no number beside entries) the rules read in a defined way, and the maker
// is told how.
void checkVersionList(const UpdatePackage& package, const ListSection& list, const std::string& file,
                      FindingList& findings)
{
    const PackagePlace countPlace{file, list.countLine != 0 ? list.countLine : list.line};
    const bool anyEntry = !list.beyondCount.empty()
        || std::any_of(list.items.begin(), list.items.end(), [](const ListItem& i) { return !i.missing; });
    if (!anyEntry) {
        if (list.Count() > 0)
            findings.damage(countPlace,
                            str::Format(str::CheckCountWithoutEntries, list.name, std::to_string(list.Count())));
        else if (!list.count.Valid())
            findings.damage(countPlace, str::Format(str::CheckNoVersionEntry, list.name));
        return; // COUNT=0: a package that brings no version
    }
    if (!list.count.Valid())
        findings.note(countPlace,
                      str::Format(str::CheckVersionsCountNotWhole, list.name, Latin1ToUtf8(list.count.Text())));
    for (const ListItem& beyond : list.beyondCount)
        findings.note({file, beyond.line},
                      str::Format(str::CheckVersionsBeyondCount, list.name, std::to_string(beyond.key),
                                  std::to_string(list.Count())));
    const int openLine = package.Profile().OpenLastLine();
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        const ListItem& item = list.items[i];
        if (item.missing && i + 1 == list.items.size()) // COUNT above the last entry: the entries after it are lost
            findings.damage(countPlace,
                            str::Format(str::CheckVersionsCut, list.name, std::to_string(list.Count()),
                                        std::to_string(item.missingKeys), std::to_string(item.key)));
        else if (!item.missing && item.line == openLine && openLine != 0
                 && (item.text.empty()
                     || (item.text.find(';') != std::string::npos
                         && std::count(item.text.begin(), item.text.end(), ';') < 3)))
            // The file stops inside this entry: "83;Daten M" is what is left of a longer line.
            findings.damage({file, item.line}, str::Format(str::CheckEntryCut, list.name, std::to_string(item.key)));
        else if (item.missing || item.text.empty())
            findings.note({file, item.missing ? list.countLine : item.line},
                          str::Format(str::CheckVersionEntryEmpty, list.name, std::to_string(item.key)));
    }
}

} // namespace

void CheckPackageFile(const UpdatePackage& package, FindingList& findings,
                      const std::function<void(const VersionEntry&)>& eachVersion)
{
    const std::string file = MapPath(package.FilePath()); // its name on disk
    const IniProfile& ini = package.Profile();
    if (!ini.HasSection("COMMON"))
        findings.note({file, 0}, str::CheckCommonMissing);
    for (const auto& [key, value, fallback] :
         {std::tuple{"DBVERS", package.StructureVersion(), "0"}, std::tuple{"DATAVERS", package.DataVersion(), "10"}})
        if (!value.Text().empty() && !value.Valid())
            findings.note({file, ini.LineOf("COMMON", key)},
                          str::Format(str::CheckDefaultApplies, key, Latin1ToUtf8(value.Text()), fallback));

    const ListSection list = package.VersionList();
    if (!list.present) {
        findings.damage({file, 0}, str::CheckVersionsMissing);
        return;
    }
    checkVersionList(package, list, file, findings);
    std::optional<int32_t> previous;
    std::map<int32_t, int> keyOf; // version number -> the key that listed it first
    for (const VersionEntry& entry : package.Versions()) {
        if (entry.fieldCount < 4)
            findings.note(entry.place, str::Format(str::CheckVersionFewFields, Latin1ToUtf8(entry.raw)));
        // A number the run cannot read fails the gate where the run meets it: an error, not damage.
        if (!findings.wholeNumber(entry, "Version", entry.number))
            continue;
        const int32_t version = entry.number.Value();
        if (version <= package.MinimumDataVersion())
            findings.note(entry.place,
                          str::Format(str::CheckVersionNotAbove, entry.number.Text(),
                                      std::to_string(package.MinimumDataVersion())));
        if (const auto [it, first] = keyOf.try_emplace(version, entry.key); !first)
            findings.note(entry.place,
                          str::Format(str::CheckVersionTwice, entry.number.Text(), std::to_string(it->second)));
        else if (previous && version < *previous)
            findings.note(entry.place,
                          str::Format(str::CheckVersionOrder, entry.number.Text(), std::to_string(*previous)));
        previous = version;
        if (eachVersion)
            eachVersion(entry);
    }
}

} // namespace rv
