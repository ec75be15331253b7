#pragma once
// The update package as typed entries: the package file's versions, a version's groups, file
// entries and field descriptors, each with its text as written and the file and line it stands on
// beside the parsed values. The version gate, the import run, the data file loader and the package
// check all read the package through these types; no entry travels as a string outside package/.
#include "package/IniProfile.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rv {

// Where a package text stands: the file's name on disk and its line from 1 (0: the file itself).
struct PackagePlace {
    std::string file;
    int line = 0;
};

// A whole-number field as the entry holds it, and its value where it is one.
class WholeField {
public:
    WholeField() = default;
    explicit WholeField(std::string text);
    const std::string& Text() const { return text_; }
    bool Valid() const { return value_.has_value(); }
    // The value; a text that is no whole number raises the conversion error naming it, where the
    // run meets it.
    int32_t Value() const;
    int32_t ValueOr(int32_t fallback) const { return value_.value_or(fallback); }

private:
    std::string text_;
    std::optional<int32_t> value_;
};

// One entry of a list section as the run reads it. Absent keys below COUNT stand, run by run, as
// one empty entry (`missing`), as they always have; an explicit empty key is an empty entry too.
struct ListItem {
    int key = 0; // the (first) key it stands for
    std::string text; // the value as read
    int line = 0; // 0 for absent keys
    bool missing = false; // absent keys
    int64_t missingKeys = 0;
};

// A list section: "COUNT" and the keys 1..COUNT; keys above COUNT are never read.
struct ListSection {
    std::string name;
    bool present = false;
    int line = 0; // of the header
    WholeField count;
    int countLine = 0;
    std::vector<ListItem> items; // 1..COUNT, empty and absent keys included
    std::vector<ListItem> beyondCount; // present keys above COUNT
    int32_t Count() const { return count.ValueOr(0); }
};
ListSection ReadListSection(const IniProfile& ini, const std::string& section);

// The fields of an entry, as the package's ";"-separated texts hold them.
struct EntryText {
    PackagePlace place;
    int key = 0; // of its list
    std::string raw;
    int fieldCount = 0;
    bool Empty() const { return fieldCount == 0; }
};

struct VersionEntry : EntryText {
    WholeField number;
    std::string caption, folder, descriptionFile;
};

struct GroupEntry : EntryText {
    std::string caption, fileList;
    std::string countText; // trimmed
    // The record count: a blank text counts 0; any other text that is no whole number raises.
    int32_t RecordCount() const;
};

struct FileEntry : EntryText {
    WholeField id;
    std::string caption, dataFile;
    std::string procedure; // as written: a blank beside it is part of the name
    std::string fieldList;
};

// A field's type code in its descriptor: how its text becomes the procedure's parameter.
enum class FieldType : int32_t {
    Text = 1, // as it stands
    Integer = 2, // a whole number (a fraction is cut off)
    Float = 3, // a number with a point before its fraction
};

struct FieldDescriptor : EntryText {
    std::string parameter; // trimmed
    WholeField start, width, type;
};

// `shownFile`: the name on disk of the file the entry stands in, as its place names it.
VersionEntry ParseVersionEntry(const ListItem& item, const std::string& shownFile);
GroupEntry ParseGroupEntry(const ListItem& item, const std::string& shownFile);
FileEntry ParseFileEntry(const ListItem& item, const std::string& shownFile);
FieldDescriptor ParseFieldDescriptor(const ListItem& item, const std::string& shownFile);

// A version's description file, read once: its group lists (one per edition), file lists and
// field lists, each parsed when asked, so that a bad entry fails where the run meets it.
class VersionDescription {
public:
    // Reads the file; one that exists and cannot be read or converted raises EFileError. A missing
    // file reads as empty (the run names it when it finds no groups).
    VersionDescription(const std::string& packageDir, const VersionEntry& version);

    const std::string& Folder() const { return folder_; } // the version folder, as the package names it
    const std::string& Path() const { return path_; } // the description file, as the package names it
    const std::string& ShownPath() const { return shown_; } // its name on disk
    bool Exists() const { return exists_; }
    bool Inside() const { return inside_; } // the file lies inside the package folder
    const IniProfile& Profile() const { return ini_; }

    ListSection List(const std::string& section) const;
    // The edition's groups ("P" or "L"), empty entries included; none when its COUNT is not above 0.
    std::vector<GroupEntry> Groups(const std::string& edition) const;
    std::vector<FileEntry> Files(const GroupEntry& group) const;
    std::vector<FieldDescriptor> Fields(const FileEntry& file) const;
    std::string DataPath(const FileEntry& file) const { return folder_ + file.dataFile; }
    std::string ScriptPath() const { return folder_ + "update.sql"; }

private:
    std::string folder_, path_, shown_;
    bool exists_ = false, inside_ = false;
    IniProfile ini_;
};

// The package file "RVIMPORT.INI" of a package folder, read once, and the description files of
// its versions, each read at its first use and kept.
class UpdatePackage {
public:
    // packageDir ends with its separator. A package file that exists and cannot be read or
    // converted raises EFileError; a missing one reads as empty.
    explicit UpdatePackage(std::string packageDir);

    const std::string& Folder() const { return dir_; }
    std::string FilePath() const { return dir_ + "RVIMPORT.INI"; }
    const IniProfile& Profile() const { return ini_; }

    // DBVERS and DATAVERS as written, and the values the gate uses (0 and 10 without a number).
    WholeField StructureVersion() const;
    WholeField DataVersion() const;
    int32_t RequiredStructureVersion() const { return StructureVersion().ValueOr(0); }
    int32_t MinimumDataVersion() const { return DataVersion().ValueOr(10); }

    ListSection VersionList() const;
    // The version entries that are not empty, in key order, their numbers unchecked.
    std::vector<VersionEntry> Versions() const;
    // The description file of the version: read at the first ask; one that cannot be read raises
    // its error at every ask.
    const VersionDescription& Description(const VersionEntry& version) const;

private:
    std::string dir_;
    IniProfile ini_;
    struct Read {
        std::unique_ptr<VersionDescription> description;
        std::exception_ptr error;
    };
    mutable std::map<std::string, Read> descriptions_; // by path
};

} // namespace rv
