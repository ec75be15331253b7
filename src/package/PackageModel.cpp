/*
 * Models an update package as a walk from the package file to its versions, their description
 * files, and the groups, files and fields in those. ReadListSection turns a numbered section into
 * items, and the Parse functions split an item's text at ";" into an entry. A GroupEntry names the
 * section that Files reads, and a FileEntry the one that Fields reads. Parsing accepts a bad
 * number; its error is raised later, when Value is called. Folder names are joined by plain
 * concatenation and must bring their own trailing separator.
 */
#include "package/PackageModel.h"

#include "package/FieldList.h"
#include "support/Errors.h"
#include "support/PathMap.h"
#include "support/WholeNumber.h"

namespace rv {

WholeField::WholeField(std::string text) : text_(std::move(text))
{
    int32_t n = 0;
    if (TryStrToInt(text_, n))
        value_ = n;
}

int32_t WholeField::Value() const
{
    return value_ ? *value_ : StrToInt(text_); // raises the conversion error naming the text
}

ListSection ReadListSection(const IniProfile& ini, const std::string& section)
{
    ListSection list;
    list.name = section;
    list.present = ini.HasSection(section);
    list.line = ini.LineOf(section);
    list.count = WholeField(ini.ReadString(section, "COUNT"));
    list.countLine = ini.LineOf(section, "COUNT");
    const int32_t n = list.Count();
    int previous = 0; // the last key taken
    // Only the keys present are visited: a huge COUNT, or a huge key, costs nothing.
    for (const int key : ini.NumberedKeys(section)) {
        const std::string k = std::to_string(key);
        ListItem item{key, ini.ReadString(section, k), ini.LineOf(section, k), false, 0};
        if (key > n) {
            list.beyondCount.push_back(std::move(item));
            continue;
        }
        // A run of absent keys becomes one item with its first key and its length. COUNT=7 with
        // keys 2 and 5 gives a gap at 1 (length 1), key 2, a gap at 3 (5 - 2 - 1 = 2), key 5 and a
        // gap at 6 (7 - 5 = 2).
        if (key > previous + 1) // the absent keys before this one
            list.items.push_back({previous + 1, {}, 0, true, int64_t{key} - previous - 1});
        list.items.push_back(std::move(item));
        previous = key;
    }
    if (n > previous) // the absent keys after the last one present
        list.items.push_back({previous + 1, {}, 0, true, int64_t{n} - previous});
    return list;
}

namespace {

template <class Entry>
Entry entryText(const ListItem& item, const std::string& shownFile)
{
    Entry e;
    e.place = {shownFile, item.line};
    e.key = item.key;
    e.raw = item.text;
    e.fieldCount = FieldCount(item.text, ';');
    return e;
}

std::string field(const EntryText& e, int index)
{
    return FieldValue(e.raw, ';', index);
}

} // namespace

VersionEntry ParseVersionEntry(const ListItem& item, const std::string& shownFile)
{
    auto e = entryText<VersionEntry>(item, shownFile);
    e.number = WholeField(field(e, 0));
    e.caption = field(e, 1);
    e.folder = field(e, 2);
    e.descriptionFile = field(e, 3);
    return e;
}

GroupEntry ParseGroupEntry(const ListItem& item, const std::string& shownFile)
{
    auto e = entryText<GroupEntry>(item, shownFile);
    e.caption = field(e, 0);
    e.fileList = field(e, 1);
    e.countText = Trim(field(e, 2));
    return e;
}

int32_t GroupEntry::RecordCount() const
{
    // The text was trimmed on parsing, so a count of blanks is 0 as well; other text that is no
    // whole number raises the conversion error.
    return countText.empty() ? 0 : WholeField(countText).Value();
}

FileEntry ParseFileEntry(const ListItem& item, const std::string& shownFile)
{
    auto e = entryText<FileEntry>(item, shownFile);
    e.id = WholeField(field(e, 0));
    e.caption = field(e, 1);
    e.dataFile = field(e, 2);
    e.procedure = field(e, 3);
    e.fieldList = field(e, 4);
    return e;
}

FieldDescriptor ParseFieldDescriptor(const ListItem& item, const std::string& shownFile)
{
    auto e = entryText<FieldDescriptor>(item, shownFile);
    e.parameter = Trim(field(e, 0));
    e.start = WholeField(field(e, 1));
    e.width = WholeField(field(e, 2));
    e.type = WholeField(field(e, 3));
    return e;
}

namespace {

IniProfile readDescription(const std::string& path, bool read)
{
    // A file that is not to be read becomes a profile without sections, so its lists come out
    // empty instead of raising an error.
    return read ? IniProfile(path) : IniProfile::FromText({});
}

} // namespace

// Members are initialised in the order the class declares them, so path_, exists_ and inside_ must
// stay declared before ini_. A description outside the package folder is not opened, even if it
// exists.
VersionDescription::VersionDescription(const std::string& packageDir, const VersionEntry& version)
    : folder_(packageDir + version.folder), path_(folder_ + version.descriptionFile),
      shown_(rv::ShownPath(MapPath(path_))), exists_(FileExists(path_)), inside_(IsInsideFolder(path_, packageDir)),
      ini_(readDescription(path_, exists_ && inside_))
{
}

ListSection VersionDescription::List(const std::string& section) const
{
    return ReadListSection(ini_, section);
}

namespace {

// Keys beyond COUNT are not in items and so never become entries. A gap comes through as one entry
// with empty text, whatever its length; Versions filters by Empty(), while the other lists leave
// that to the caller.
template <class Entry, class Parse>
std::vector<Entry> entries(const ListSection& list, const std::string& shownFile, Parse parse)
{
    std::vector<Entry> out;
    if (list.Count() <= 0)
        return out;
    out.reserve(list.items.size());
    for (const ListItem& item : list.items)
        out.push_back(parse(item, shownFile));
    return out;
}

} // namespace

std::vector<GroupEntry> VersionDescription::Groups(const std::string& edition) const
{
    return entries<GroupEntry>(List(edition), shown_, ParseGroupEntry);
}

std::vector<FileEntry> VersionDescription::Files(const GroupEntry& group) const
{
    return entries<FileEntry>(List(group.fileList), shown_, ParseFileEntry);
}

std::vector<FieldDescriptor> VersionDescription::Fields(const FileEntry& file) const
{
    return entries<FieldDescriptor>(List(file.fieldList), shown_, ParseFieldDescriptor);
}

UpdatePackage::UpdatePackage(std::string packageDir) : dir_(std::move(packageDir)), ini_(dir_ + "RVIMPORT.INI")
{
}

WholeField UpdatePackage::StructureVersion() const
{
    return WholeField(ini_.ReadString("COMMON", "DBVERS"));
}

WholeField UpdatePackage::DataVersion() const
{
    return WholeField(ini_.ReadString("COMMON", "DATAVERS"));
}

ListSection UpdatePackage::VersionList() const
{
    return ReadListSection(ini_, "VERSIONS");
}

std::vector<VersionEntry> UpdatePackage::Versions() const
{
    std::vector<VersionEntry> out;
    for (VersionEntry& e : entries<VersionEntry>(VersionList(), ShownPath(MapPath(FilePath())), ParseVersionEntry))
        if (!e.Empty())
            out.push_back(std::move(e));
    return out;
}

// Builds a description at most once per path and then hands out the stored one. A failure is
// stored too and raised again on later calls, without another try at the file.
const VersionDescription& UpdatePackage::Description(const VersionEntry& version) const
{
    const std::string path = dir_ + version.folder + version.descriptionFile;
    auto [it, fresh] = descriptions_.try_emplace(path);
    Read& read = it->second;
    if (fresh) {
        // The map entry already exists here. If the exception escaped without being stored, the
        // next call would skip the read and dereference a null description.
        try {
            read.description = std::make_unique<VersionDescription>(dir_, version);
        } catch (...) {
            read.error = std::current_exception();
        }
    }
    if (read.error)
        std::rethrow_exception(read.error);
    return *read.description;
}

} // namespace rv
