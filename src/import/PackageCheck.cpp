/*
 * Walks an update package from RVIMPORT.INI through its version descriptions to their lists, data
 * files and scripts, and gathers what it meets as errors and notes. Checker::Run starts the walk;
 * the check of the package file hands version entries back to checkVersion through a callback, and
 * from there the path goes to editions, groups, file entries, fields and data lines. The sets and
 * maps of Checker remember what was already looked at, so that a list or file shared by groups,
 * editions or versions is not reported again. The findings then go out either as JSON or as lines
 * of text with an exit status.
 */
#include "import/PackageCheck.h"

#include "db/ImportLog.h"
#include "import/DataFileLoader.h"
#include "import/LineReader.h"
#include "import/ScriptSplitter.h"
#include "package/FieldList.h"
#include "package/PackageFileCheck.h"
#include "package/PackageModel.h"
#include "support/Errors.h"
#include "support/Json.h"
#include "support/Latin1.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"
#include "support/Text.h"
#include "support/TextDecoding.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace rv {

namespace {

// Repeated findings of one kind in one data file: the first few are shown, the rest counted.
constexpr int kShownPerKind = 5;

// A name the run can call: the procedure is named as the entry writes it, blanks included.
bool isPlainName(const std::string& name)
{
    // The cast to unsigned char is needed because the character functions are undefined for
    // negative values, which Latin-1 letters have where char is signed. The length is counted in
    // bytes. "load_1" passes; "1load" fails at its first character and "load 1" at the blank.
    return !name.empty() && name.size() <= 63 && std::isalpha(static_cast<unsigned char>(name[0]))
        && std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; });
}

// The words of the check: an error is what would make the run fail or not load what the package's
// files hold; a note is everything else worth a look.
class Checker : private FindingList {
public:
    // File names are appended to dir_ without a separator, so it has to end in one.
    explicit Checker(const std::string& packageDir) : dir_(AddBackslash(packageDir)) {}

    std::vector<PackageFinding> Run()
    {
        const std::string packageFile = dir_ + "RVIMPORT.INI";
        if (!FileExists(packageFile)) {
            error({MapPath(packageFile), 0}, str::CheckPackageFileMissing);
            return Take();
        }
        // Comes before the package is read, so that the note on the encoding is there even when
        // the reading throws.
        checkEncoding(packageFile);
        try {
            const UpdatePackage package(dir_);
            checkPackageFile(package);
        } catch (const EFileError& e) {
            error({MapPath(packageFile), 0}, e.what());
        }
        return Take();
    }

private:
    void checkPackageFile(const UpdatePackage& package)
    {
        // The checker passes itself as the list the findings go to; the private base is accessible
        // here because the conversion happens inside the class.
        CheckPackageFile(package, *this, [&](const VersionEntry& entry) { checkVersion(package, entry); });
    }

    // The first obstacle is reported at the entry's place and ends the check of this version
    // alone. Inside is asked before Exists, so that an entry pointing out of the package gets that
    // message whether or not a file lies there.
    void checkVersion(const UpdatePackage& package, const VersionEntry& entry)
    {
        // The pointer carries the result out of the try block, which is kept this narrow so that
        // an EFileError from the later checks is not blamed on the version entry.
        const VersionDescription* read = nullptr;
        try {
            read = &package.Description(entry);
        } catch (const EFileError& e) {
            error(entry.place, e.what());
            return;
        }
        const VersionDescription& description = *read;
        if (!description.Inside()) {
            error(entry.place, str::Format(str::OutsidePackage, Latin1ToUtf8(entry.raw)));
            return;
        }
        if (!description.Exists()) {
            error(entry.place, str::Format(str::DescriptionMissing, description.ShownPath()));
            return;
        }
        checkEncoding(description.Path());
        for (const char* edition : {"P", "L"})
            checkEdition(description, edition);
        checkScript(description.ScriptPath());
    }

    // Package files are Latin-1 (or carry a byte-order mark). UTF-8 without one is read byte by byte,
    // and "März" becomes "MÃ¤rz" in the window: the first such line is named.
    void checkEncoding(const std::string& path)
    {
        // insert tells whether the path is new; a file named by several versions is looked at the
        // first time only.
        if (!checkedEncodings_.insert(path).second)
            return;
        std::string bytes;
        try {
            bytes = ReadFileBytes(MapPath(path));
        } catch (const EFileError&) {
            return; // the reading of the file itself says what is wrong
        }
        const bool marked
            = bytes.rfind("\xEF\xBB\xBF", 0) == 0 || bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0;
        // Pure ASCII reads the same in both encodings and needs no note. Latin-1 text with umlauts
        // rarely passes as UTF-8: in "März" the byte E4 is followed by "r", which is no
        // continuation byte, whereas the UTF-8 form C3 A4 is valid.
        const bool eightBit = std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
        if (marked || !eightBit || !IsValidUtf8(bytes))
            return;
        int lineNumber = 1;
        std::size_t start = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if ((bytes[i] & 0x80) != 0) {
                // Without a further break find_first_of gives npos, and substr then stops at the
                // end of the text. The line is known to be valid UTF-8 here, so it goes into the
                // message without the Latin-1 conversion used elsewhere.
                std::string line = bytes.substr(start, bytes.find_first_of("\r\n", start) - start);
                note({MapPath(path), lineNumber}, str::Format(str::CheckUtf8WithoutMark, line));
                return;
            }
            if (bytes[i] == '\n') {
                ++lineNumber;
                start = i + 1;
            }
        }
    }

    // The run of a database of the edition: its groups, their files, one file id per version.
    void checkEdition(const VersionDescription& description, const std::string& edition)
    {
        // An edition without groups ends here with an error, but a section that is present still
        // has its entries checked, since they may show why none counted.
        const ListSection list = description.List(edition);
        if (list.Count() <= 0) {
            error({description.ShownPath(), list.line}, str::Format(str::CheckEditionWithoutGroups, edition));
            if (list.present)
                checkList(list, description.ShownPath(), EmptyEntry::PassedOver);
            return;
        }
        // The line break keeps path and section apart in the key, and the upper case makes
        // spellings such as "Files" and "FILES" one section. File lists and field lists use the
        // same form of key in the same set.
        if (checkedLists_.insert(description.Path() + "\n" + UpperAscii(edition)).second)
            checkList(list, description.ShownPath(), EmptyEntry::PassedOver);
        // Lives for one edition of one version, so the same id in P and in L is no duplicate.
        std::map<int32_t, int> ids; // file id -> the line of its first entry
        for (const GroupEntry& group : description.Groups(edition)) {
            if (group.Empty() || !enoughFields(group, 2))
                continue;
            const bool groupFirst
                = checkedGroups_.insert(group.place.file + ":" + std::to_string(group.place.line)).second;
            // An empty count is accepted without a finding; only text that is no whole number is
            // an error.
            const WholeField count(group.countText);
            if (groupFirst && !group.countText.empty() && !count.Valid())
                error(group.place, str::Format(str::CheckNotWhole, "Anzahl", Latin1ToUtf8(group.countText)));
            // A file list is checked once, however many groups and editions name it.
            const std::string key = description.Path() + "\n" + UpperAscii(group.fileList);
            const bool filesFirst = checkedLists_.insert(key).second;
            if (filesFirst) {
                checkList(description.List(group.fileList), description.ShownPath(), EmptyEntry::Fails);
                int64_t lines = 0;
                for (const FileEntry& file : description.Files(group))
                    lines += checkFileEntry(description, file);
                fileListLines_[key] = lines;
            }
            for (const FileEntry& file : description.Files(group))
                if (file.id.Valid()) {
                    const auto [first, fresh] = ids.emplace(file.id.Value(), file.place.line);
                    if (!fresh)
                        error(file.place,
                              str::Format(str::CheckDuplicateFileId, file.id.Text(), std::to_string(first->second)));
                }
            // Compares the declared count with the non-empty lines of the group's data files:
            // files of 120 and 30 lines give 150, so a declared 200 is noted. The sum comes from
            // the map because the list may have been read for an earlier group.
            if (groupFirst && count.Valid() && count.Value() != fileListLines_[key])
                note(group.place,
                     str::Format(str::CheckGroupCount, Latin1ToUtf8(group.caption), std::to_string(count.Value()),
                                 std::to_string(fileListLines_[key])));
        }
    }

    // The lines of the entry's data file (0 when it is missing or unreadable).
    int64_t checkFileEntry(const VersionDescription& description, const FileEntry& entry)
    {
        // A bad id or procedure name is reported and the check goes on, so that one pass shows as
        // much as possible. The fields are checked before the data file is looked for, and so are
        // reported even when that file is absent.
        if (entry.Empty() || !enoughFields(entry, 5))
            return 0;
        if (wholeNumber(entry, "Datei-Id", entry.id) && importlog::IsReservedFileId(entry.id.Value()))
            error(entry.place, str::Format(str::ReservedFileId, entry.place.file, entry.id.Text()));
        if (!isPlainName(entry.procedure))
            error(entry.place, str::Format(str::CheckProcedureName, Latin1ToUtf8(entry.procedure)));
        const std::vector<FieldDescriptor> fields = checkFields(description, entry);
        const std::string data = description.DataPath(entry);
        if (!IsInsideFolder(data, dir_)) {
            error(entry.place, str::Format(str::OutsidePackage, Latin1ToUtf8(entry.raw)));
            return 0;
        }
        if (!FileExists(data)) {
            error(entry.place, str::Format(str::CheckDataFileMissing, MapPath(data)));
            return 0;
        }
        return checkDataFile(MapPath(data), UpperAscii(entry.fieldList), fields);
    }

    // The descriptors the loader can use; the others are reported.
    std::vector<FieldDescriptor> checkFields(const VersionDescription& description, const FileEntry& entry)
    {
        // Messages are given the first time a field list is met. Later calls only collect the
        // usable descriptors again, as the caller needs them for its own data file.
        const ListSection list = description.List(entry.fieldList);
        const bool firstTime = checkedLists_.insert(description.Path() + "\n" + UpperAscii(entry.fieldList)).second;
        if (firstTime) {
            checkList(list, description.ShownPath(), EmptyEntry::Fails);
            if (list.Count() <= 0)
                error(entry.place, str::Format(str::CheckNoFields, Latin1ToUtf8(entry.fieldList)));
        }
        std::vector<FieldDescriptor> usable;
        for (const FieldDescriptor& f : description.Fields(entry)) {
            if (f.Empty())
                continue; // reported with its list
            if (!firstTime) {
                // Repeats quietly the conditions under which the reporting path below keeps a
                // descriptor; a change to one belongs in the other too, or a second data file
                // would be checked with different fields.
                if (f.fieldCount >= 4 && f.start.Valid() && f.width.Valid() && f.type.Valid())
                    usable.push_back(f);
                continue;
            }
            if (!enoughFields(f, 4))
                continue;
            const std::string name = Latin1ToUtf8(f.parameter);
            // The single & is deliberate: it evaluates all three calls, so that each bad number
            // gets its own finding, where && would stop at the first.
            const bool numbers = wholeNumber(f, "Startspalte", f.start) & wholeNumber(f, "Breite", f.width)
                & wholeNumber(f, "Typ", f.type);
            if (!numbers)
                continue;
            if (f.start.Value() < 1)
                note(f.place, str::Format(str::CheckFieldStart, name, f.start.Text()));
            if (f.width.Value() <= 0)
                note(f.place, str::Format(str::CheckFieldWidth, name, f.width.Text()));
            // A descriptor of unknown type stays in the usable ones: its columns still count for
            // the line length, and loadsAsWritten passes it over, so it brings no further findings
            // for each line.
            if (f.type.Value() < static_cast<int32_t>(FieldType::Text)
                || f.type.Value() > static_cast<int32_t>(FieldType::Float))
                error(f.place, str::Format(str::CheckFieldType, name, f.type.Text()));
            usable.push_back(f);
        }
        return usable;
    }

    // Each data file is read once per field list it is loaded with.
    int64_t checkDataFile(const std::string& path, const std::string& fieldList,
                          const std::vector<FieldDescriptor>& fields)
    {
        // The count is kept by path alone, since the number of lines does not depend on the field
        // list.
        if (!checkedData_.insert(path + "\n" + fieldList).second)
            return lineCounts_[path];
        // The last column that a field reads, 1-based: start 5 and width 10 give 14; a start of 0
        // counts as 1, so width 3 gives 3. The sum is made in 64 bits because start and width near
        // the 32-bit limit would overflow.
        int64_t lastColumn = 0;
        for (const FieldDescriptor& f : fields)
            if (f.width.Value() > 0)
                lastColumn = std::max<int64_t>(lastColumn, int64_t{std::max(f.start.Value(), 1)} + f.width.Value() - 1);
        int nul = 0, shortLines = 0, badNumbers = 0;
        int64_t lines = 0;
        try {
            LineReader reader(path);
            // The extra byte also keeps the limit above 0, which LineReader takes as "whole
            // lines"; without usable fields lastColumn is 0. Lines shorter than lastColumn are
            // never cut, so the length in the finding below is the true one.
            reader.KeepAtMost(static_cast<std::size_t>(lastColumn) + 1); // the columns the fields read, no more
            int n = 0;
            while (const std::optional<std::string_view> read = reader.ReadNext()) {
                const std::string_view line = *read;
                // n counts empty lines as well, so that findings name the line's real position,
                // while lines leaves them out: three lines with an empty one in the middle give n
                // = 3 and lines = 2.
                ++n;
                if (line.empty())
                    continue; // the run passes empty lines over
                ++lines;
                // The increment stands after the test and so counts only matches, including those
                // no longer shown. With 8 such lines, 5 are noted here and the summary after the
                // loop speaks of 3 more.
                if (line.find('\0') != std::string_view::npos && nul++ < kShownPerKind)
                    note({path, n}, str::CheckNulByte);
                if (static_cast<int64_t>(line.size()) < lastColumn && shortLines++ < kShownPerKind)
                    note({path, n},
                         str::Format(str::CheckShortLine, std::to_string(line.size()), std::to_string(lastColumn)));
                // Counts fields, not lines: two bad numbers in one line use up two of the findings
                // shown.
                for (const FieldDescriptor& f : fields)
                    if (!loadsAsWritten(line, f) && badNumbers++ < kShownPerKind)
                        reportNumber(path, n, line, f);
            }
        } catch (const EFileError& e) {
            // Also reached for an empty file, which LineReader refuses. What was counted before a
            // failure in mid-file is kept for the summaries and the returned count.
            error({path, 0}, e.what());
        }
        for (const auto& [n, isError, kind] :
             {std::tuple{nul, false, str::CheckNulBytes}, std::tuple{shortLines, false, str::CheckShortLines},
              std::tuple{badNumbers, true, str::CheckBadNumbers}})
            if (n > kShownPerKind)
                add({path, 0}, isError, str::Format(str::CheckMoreLines, std::to_string(n - kShownPerKind), kind));
        lineCounts_[path] = lines;
        return lines;
    }

    // A number field whose text the run loads as it stands.
    bool loadsAsWritten(std::string_view line, const FieldDescriptor& f) const
    {
        const int32_t type = f.type.Value();
        if (type != static_cast<int32_t>(FieldType::Integer) && type != static_cast<int32_t>(FieldType::Float))
            return true;
        // Two questions in turn: whether the text converts at all, for which the value itself is
        // dropped, and whether the loaded number still says what the text says.
        const std::string text = DataFileLoader::FieldText(line, f.start.Value(), f.width.Value());
        try {
            DataFileLoader::ConvertField(type, text, format_);
        } catch (const EConvertError&) {
            return false;
        }
        return DataFileLoader::LoadsAsWritten(type, text);
    }

    // Called only for a field that loadsAsWritten refused. The conversion is repeated to tell the
    // two reasons apart: when it succeeds the number would load changed, and the value is shown
    // beside the text; when it throws, the text is no number.
    void reportNumber(const std::string& path, int n, std::string_view line, const FieldDescriptor& f)
    {
        const int32_t type = f.type.Value();
        const std::string text = DataFileLoader::FieldText(line, f.start.Value(), f.width.Value());
        const std::string name = Latin1ToUtf8(f.parameter);
        const int column = std::max(f.start.Value(), 1);
        try {
            const std::optional<Value> value = DataFileLoader::ConvertField(type, text, format_);
            error({path, n},
                  str::Format(str::CheckChangedNumber, name, Latin1ToUtf8(text), value ? value->asString() : ""),
                  column);
        } catch (const EConvertError&) {
            error({path, n}, str::Format(str::CheckBadNumber, name, Latin1ToUtf8(text)), column);
        }
    }

    // A version without a script is no finding. SplitScript leaves in end the state it stopped in,
    // and the tests after the loop judge that state: first a quote or comment left open, then a
    // last statement without its terminator.
    void checkScript(const std::string& file)
    {
        if (!FileExists(file))
            return;
        const std::string shown = MapPath(file);
        ScriptEnd end;
        std::vector<ScriptItem> items;
        try {
            items = SplitScript(DecodeTextFile(ReadFileBytes(shown), file, TextTarget::Latin1), &end);
        } catch (const EFileError& e) {
            error({shown, 0}, e.what());
            return;
        }
        for (const ScriptItem& item : items)
            if (item.kind == ScriptItem::Kind::Statement && item.text.find('\0') != std::string::npos)
                error({shown, item.line}, str::CheckScriptNul);
        if (end.openLine && end.opener != "/*") {
            error({shown, end.openLine}, str::Format(str::CheckScriptUnclosed, end.opener));
        } else if (end.openLine) {
            // A comment that runs to the end hides what follows its opener; only a statement lost in it counts.
            if (end.openText.find(end.terminator) != std::string::npos)
                error({shown, end.openLine}, str::CheckScriptCommentHides);
            else
                note({shown, end.openLine}, str::CheckScriptCommentAtEnd);
        }
        // The leftover text is split anew with a fresh splitter state: more than one piece means
        // that several statements would go out as one, an error; a single piece is only noted.
        if (end.unterminatedLine && end.terminator != ";") {
            // Sent as one statement: the server takes one statement with a ";" at its end, not two.
            const auto pieces = SplitScript(end.unterminatedText);
            if (pieces.size() > 1)
                error({shown, end.unterminatedLine}, str::Format(str::CheckScriptTermNotReset, end.terminator));
            else
                note({shown, end.unterminatedLine}, str::Format(str::CheckScriptTermNotResetOne, end.terminator));
        } else if (end.unterminatedLine) {
            note({shown, end.unterminatedLine}, str::CheckScriptUnterminated);
        } else if (end.terminator != ";") {
            // The statements are all ended here; only the changed terminator was left set, which
            // belongs to no particular line.
            note({shown, 0}, str::Format(str::CheckScriptTermAtEnd, end.terminator));
        }
    }

    // Ends in a backslash; paths built on it go through MapPath before a data file or script is
    // opened.
    std::string dir_;
    NumberFormat format_; // the default separators; a dealer's settings may differ
    std::set<std::string> checkedLists_; // description file and section, checked once
    std::set<std::string> checkedGroups_; // group entries, checked once (two editions may list one)
    std::set<std::string> checkedData_; // data file and field list, read once
    std::map<std::string, int64_t> fileListLines_; // the lines of a file list's data files
    std::map<std::string, int64_t> lineCounts_; // of the data files read, by path
    std::set<std::string> checkedEncodings_; // package and description files, looked at once
};

} // namespace

// A new Checker for each call, so nothing remembered from one package hides findings in another.
std::vector<PackageFinding> CheckPackage(const std::string& packageDir)
{
    return Checker(packageDir).Run();
}

// The caller gives the status, which is written as it stands and not derived from the findings.
// more, if set, is called while the outer object is still open and can add keys to it; it has to
// close whatever it opens.
std::string PackageCheckJson(const std::vector<PackageFinding>& findings, int status,
                             const std::function<void(JsonWriter&)>& more)
{
    const auto errors
        = std::count_if(findings.begin(), findings.end(), [](const PackageFinding& f) { return f.error; });
    JsonWriter j;
    j.BeginObject();
    j.Key("mode").String("validate-package");
    j.Key("status").Number(int64_t{status});
    j.Key("errors").Number(int64_t{errors});
    j.Key("notes").Number(static_cast<int64_t>(findings.size()) - errors);
    j.Key("findings").BeginArray();
    for (const PackageFinding& f : findings) {
        j.BeginObject();
        j.Key("file").String(f.file);
        j.Key("line").Number(int64_t{f.line});
        j.Key("column").Number(int64_t{f.column});
        j.Key("kind").String(f.error ? "error" : "note"); // stable English values for a machine
        j.Key("text").String(f.message);
        j.EndObject();
    }
    j.EndArray();
    if (more)
        more(j);
    j.EndObject();
    return j.Text();
}

// Returns 1 when there is at least one error and 0 otherwise, so notes alone do not fail the
// check. Places read "file:12:5"; the column is printed only together with a line.
int ReportPackageCheck(const std::vector<PackageFinding>& findings, std::FILE* out)
{
    int errors = 0;
    for (const PackageFinding& f : findings) {
        std::string where = f.file;
        if (f.line > 0)
            where += ":" + std::to_string(f.line);
        if (f.line > 0 && f.column > 0)
            where += ":" + std::to_string(f.column);
        // The names and the quoted text come from the package: none may steer the terminal.
        std::fprintf(out, "%s: %s: %s\n", EscapeControls(where).c_str(), f.error ? str::CheckError : str::CheckNote,
                     EscapeControls(f.message, true).c_str());
        errors += f.error ? 1 : 0;
    }
    // Notes are the findings that are no errors: 7 findings with 2 errors give 5. Exactly one note
    // selects the singular wording.
    std::fprintf(out, "%s\n",
                 str::Format(findings.size() - static_cast<std::size_t>(errors) == 1 ? str::CheckSummaryOneNote
                                                                                     : str::CheckSummary,
                             std::to_string(errors), std::to_string(findings.size() - static_cast<std::size_t>(errors)))
                     .c_str());
    return errors > 0 ? 1 : 0;
}

} // namespace rv
