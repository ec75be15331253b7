#include "import/PackageCheck.h"

#include "db/ImportLog.h"
#include "import/DataFileLoader.h"
#include "import/LineReader.h"
#include "import/ScriptSplitter.h"
#include "package/FieldList.h"
#include "package/IniProfile.h"
#include "support/Errors.h"
#include "support/Latin1.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"
#include "support/Text.h"
#include "support/TextDecoding.h"
#include "support/WholeNumber.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace rv {

namespace {

// A line of a list section with the line it stands on.
struct ListEntry {
    std::string text;
    int line = 0;
};

// Repeated findings of one kind in one data file: the first few are shown, the rest counted.
constexpr int kShownPerKind = 5;

struct Field {
    std::string name;
    int32_t start = 0, width = 0, type = 0;
};

class Checker {
public:
    explicit Checker(const std::string& packageDir) : dir_(AddBackslash(packageDir)) {}

    std::vector<PackageFinding> Run()
    {
        const std::string packageFile = dir_ + "RVIMPORT.INI";
        if (!FileExists(packageFile)) {
            error(packageFile, 0, str::CheckPackageFileMissing);
            return std::move(findings_);
        }
        if (const auto ini = readIni(packageFile))
            checkPackageFile(*ini, packageFile);
        return std::move(findings_);
    }

private:
    void add(const std::string& file, int line, bool isError, std::string message)
    {
        findings_.push_back({MapPath(file), line, isError, std::move(message)}); // the name on disk
    }
    void error(const std::string& file, int line, std::string message) { add(file, line, true, std::move(message)); }
    void note(const std::string& file, int line, std::string message) { add(file, line, false, std::move(message)); }

    std::optional<IniProfile> readIni(const std::string& file)
    {
        try {
            return IniProfile(file);
        } catch (const EFileError& e) {
            error(file, 0, e.what());
            return std::nullopt;
        }
    }

    // A whole number in an entry, or an error naming what it should be.
    std::optional<int32_t> wholeNumber(const std::string& file, int line, const char* what, const std::string& text)
    {
        int32_t n = 0;
        if (TryStrToInt(text, n))
            return n;
        error(file, line, str::Format(str::CheckNotWhole, what, Latin1ToUtf8(text)));
        return std::nullopt;
    }

    // The key's line, or the section's where the key is missing.
    static int lineOfKey(const IniProfile& ini, const std::string& section, const std::string& key)
    {
        const int line = ini.LineOf(section, key);
        return line != 0 ? line : ini.LineOf(section);
    }

    // The entries 1..COUNT of a list section, as the run reads them, with what it would not read.
    std::vector<ListEntry> list(const IniProfile& ini, const std::string& file, const std::string& section)
    {
        if (!ini.HasSection(section)) {
            error(file, 0, str::Format(str::CheckSectionMissing, section));
            return {};
        }
        int32_t count = 0;
        const std::string countText = ini.ReadString(section, "COUNT");
        if (!TryStrToInt(countText, count)) {
            error(file, lineOfKey(ini, section, "COUNT"), str::Format(str::CheckCountNotWhole, section, countText));
            count = 0;
        }
        // Only the keys present are visited: a huge COUNT costs nothing, as in the run.
        std::vector<ListEntry> entries;
        int64_t present = 0, firstMissing = 0, expected = 1; // a key may be the largest int32
        for (const int key : ini.NumberedKeys(section)) {
            const std::string k = std::to_string(key);
            if (key > count) {
                error(file, ini.LineOf(section, k),
                      str::Format(str::CheckKeyBeyondCount, section, k, std::to_string(count)));
                continue;
            }
            if (key > expected && firstMissing == 0)
                firstMissing = expected;
            entries.push_back({ini.ReadString(section, k), ini.LineOf(section, k)});
            ++present;
            expected = int64_t{key} + 1;
        }
        if (present < count)
            error(file, ini.LineOf(section, "COUNT"),
                  str::Format(str::CheckKeysMissing, section, std::to_string(count), std::to_string(int64_t{count} - present),
                              std::to_string(firstMissing != 0 ? firstMissing : expected)));
        return entries;
    }

    bool enoughFields(const std::string& file, const ListEntry& entry, int needed)
    {
        if (FieldCount(entry.text, ';') >= needed)
            return true;
        error(file, entry.line, str::Format(str::CheckTooFewFields, Latin1ToUtf8(entry.text), std::to_string(needed)));
        return false;
    }

    // An existing file or folder inside the package, else an error; `what` is the entry's text.
    bool insidePackage(const std::string& file, int line, const std::string& path, const std::string& what)
    {
        if (IsInsideFolder(path, dir_))
            return true;
        error(file, line, str::Format(str::OutsidePackage, Latin1ToUtf8(what)));
        return false;
    }

    void checkPackageFile(const IniProfile& ini, const std::string& file)
    {
        if (!ini.HasSection("COMMON"))
            error(file, 0, str::Format(str::CheckSectionMissing, "COMMON"));
        else
            for (const char* key : {"DBVERS", "DATAVERS"})
                wholeNumber(file, lineOfKey(ini, "COMMON", key), key, ini.ReadString("COMMON", key));
        std::optional<int32_t> previous;
        for (const ListEntry& entry : list(ini, file, "VERSIONS")) {
            if (IsBlank(entry.text) || !enoughFields(file, entry, 4))
                continue;
            const auto version = wholeNumber(file, entry.line, "Version", FieldValue(entry.text, ';', 0));
            if (version && previous && *version <= *previous)
                error(file, entry.line,
                      str::Format(str::CheckVersionOrder, std::to_string(*version), std::to_string(*previous)));
            if (version)
                previous = version;
            const std::string folder = dir_ + FieldValue(entry.text, ';', 2);
            const std::string description = folder + FieldValue(entry.text, ';', 3);
            if (!insidePackage(file, entry.line, description, entry.text))
                continue;
            if (!FileExists(description)) {
                error(file, entry.line, str::Format(str::DescriptionMissing, MapPath(description)));
                continue;
            }
            checkDescription(description, folder);
            checkScript(folder + "update.sql");
        }
    }

    void checkDescription(const std::string& file, const std::string& folder)
    {
        const auto read = readIni(file);
        if (!read)
            return;
        const IniProfile& ini = *read;
        std::vector<std::string> editionsWithout;
        for (const char* edition : {"P", "L"}) {
            if (!ini.HasSection(edition)) {
                editionsWithout.push_back(edition);
                continue;
            }
            const std::vector<ListEntry> groups = list(ini, file, edition);
            if (groups.empty())
                editionsWithout.push_back(edition);
            for (const ListEntry& group : groups)
                checkGroup(ini, file, folder, group);
        }
        if (editionsWithout.size() == 2)
            error(file, 0, str::CheckNoGroups);
        else if (editionsWithout.size() == 1)
            note(file, 0, str::Format(str::CheckEditionWithoutGroups, editionsWithout[0]));
    }

    void checkGroup(const IniProfile& ini, const std::string& file, const std::string& folder, const ListEntry& group)
    {
        if (IsBlank(group.text) || !enoughFields(file, group, 2))
            return;
        const std::string section = FieldValue(group.text, ';', 1);
        // A group is read once per edition that lists it; its files are checked once.
        const bool firstTime = checkedGroups_.insert(file + "\n" + UpperAscii(section)).second;
        const std::string countText = Trim(FieldValue(group.text, ';', 2));
        std::optional<int32_t> count;
        if (!countText.empty())
            count = wholeNumber(file, group.line, "Anzahl", countText);
        if (!firstTime)
            return;
        int64_t lines = 0;
        for (const ListEntry& entry : list(ini, file, section))
            lines += checkFileEntry(ini, file, folder, entry);
        if (count && *count != lines)
            note(file, group.line, str::Format(str::CheckGroupCount, Latin1ToUtf8(FieldValue(group.text, ';', 0)),
                                               std::to_string(*count), std::to_string(lines)));
    }

    // The lines of the entry's data file (0 when it is missing or unreadable).
    int64_t checkFileEntry(const IniProfile& ini, const std::string& file, const std::string& folder,
                           const ListEntry& entry)
    {
        if (!enoughFields(file, entry, 5))
            return 0;
        const auto id = wholeNumber(file, entry.line, "Datei-Id", FieldValue(entry.text, ';', 0));
        if (id && importlog::IsReservedFileId(*id))
            error(file, entry.line, str::Format(str::ReservedFileId, file, std::to_string(*id)));
        const std::string procedure = Trim(FieldValue(entry.text, ';', 3));
        if (procedure.empty() || !std::all_of(procedure.begin(), procedure.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
            }))
            error(file, entry.line, str::Format(str::CheckProcedureName, Latin1ToUtf8(procedure)));
        const std::vector<Field> fields = checkFields(ini, file, FieldValue(entry.text, ';', 4));
        const std::string data = folder + FieldValue(entry.text, ';', 2);
        if (!insidePackage(file, entry.line, data, entry.text))
            return 0;
        if (!FileExists(data)) {
            note(file, entry.line, str::Format(str::CheckDataFileMissing, MapPath(data)));
            return 0;
        }
        return checkDataFile(MapPath(data), fields);
    }

    std::vector<Field> checkFields(const IniProfile& ini, const std::string& file, const std::string& section)
    {
        std::vector<Field> fields;
        const std::vector<ListEntry> entries = list(ini, file, section);
        if (entries.empty() && ini.HasSection(section))
            error(file, ini.LineOf(section), str::Format(str::CheckNoFields, section));
        for (const ListEntry& entry : entries) {
            if (!enoughFields(file, entry, 4))
                continue;
            Field f;
            f.name = Latin1ToUtf8(Trim(FieldValue(entry.text, ';', 0)));
            const auto start = wholeNumber(file, entry.line, "Startspalte", FieldValue(entry.text, ';', 1));
            const auto width = wholeNumber(file, entry.line, "Breite", FieldValue(entry.text, ';', 2));
            const auto type = wholeNumber(file, entry.line, "Typ", FieldValue(entry.text, ';', 3));
            if (!start || !width || !type)
                continue;
            f.start = *start;
            f.width = *width;
            f.type = *type;
            if (f.start < 1)
                note(file, entry.line, str::Format(str::CheckFieldStart, f.name, std::to_string(f.start)));
            if (f.width <= 0)
                note(file, entry.line, str::Format(str::CheckFieldWidth, f.name, std::to_string(f.width)));
            if (f.type < 1 || f.type > 3)
                note(file, entry.line, str::Format(str::CheckFieldType, f.name, std::to_string(f.type)));
            fields.push_back(std::move(f));
        }
        return fields;
    }

    int64_t checkDataFile(const std::string& path, const std::vector<Field>& fields)
    {
        if (const auto read = lineCounts_.find(path); read != lineCounts_.end())
            return read->second; // a file listed twice is read once
        int64_t lastColumn = 0;
        for (const Field& f : fields)
            if (f.width > 0)
                lastColumn = std::max<int64_t>(lastColumn, static_cast<int64_t>(std::max(f.start, 1)) + f.width - 1);
        int nul = 0, shortLines = 0, badNumbers = 0;
        int64_t lines = 0;
        try {
            LineReader reader(path);
            int n = 0;
            while (const std::optional<std::string_view> read = reader.ReadNext()) {
                const std::string_view line = *read;
                ++n;
                if (line.empty())
                    continue; // the run passes empty lines over
                ++lines;
                if (line.find('\0') != std::string_view::npos && nul++ < kShownPerKind)
                    error(path, n, str::CheckNulByte);
                if (static_cast<int64_t>(line.size()) < lastColumn && shortLines++ < kShownPerKind)
                    note(path, n, str::Format(str::CheckShortLine, std::to_string(line.size()), std::to_string(lastColumn)));
                for (const Field& f : fields) {
                    if (f.type != 2 && f.type != 3)
                        continue;
                    try {
                        DataFileLoader::ConvertField(f.type, DataFileLoader::FieldText(line, f.start, f.width), format_);
                    } catch (const EConvertError& e) {
                        if (badNumbers++ < kShownPerKind)
                            error(path, n, str::Format(str::CheckBadNumber, f.name, Latin1ToUtf8(e.what())));
                    }
                }
            }
        } catch (const EFileError& e) {
            error(path, 0, e.what());
        }
        for (const auto& [n, isError, kind] : {std::tuple{nul, true, str::CheckNulByte},
                                               std::tuple{shortLines, false, str::CheckShortLines},
                                               std::tuple{badNumbers, true, str::CheckBadNumbers}})
            if (n > kShownPerKind)
                add(path, 0, isError, str::Format(str::CheckMoreLines, std::to_string(n - kShownPerKind), kind));
        lineCounts_[path] = lines;
        return lines;
    }

    void checkScript(const std::string& file)
    {
        if (!FileExists(file))
            return;
        ScriptEnd end;
        try {
            SplitScript(ReadFileBytes(MapPath(file)), &end);
        } catch (const EFileError& e) {
            error(file, 0, e.what());
            return;
        }
        if (end.openLine)
            error(file, end.openLine, str::Format(str::CheckScriptUnclosed, end.opener));
        else if (end.unterminatedLine && end.terminator != ";")
            error(file, end.unterminatedLine, str::Format(str::CheckScriptTermNotReset, end.terminator));
        else if (end.unterminatedLine)
            note(file, end.unterminatedLine, str::CheckScriptUnterminated);
        else if (end.terminator != ";")
            note(file, 0, str::Format(str::CheckScriptTermAtEnd, end.terminator));
    }

    std::string dir_;
    NumberFormat format_; // the default separators; a dealer's settings may differ
    std::vector<PackageFinding> findings_;
    std::set<std::string> checkedGroups_;
    std::map<std::string, int64_t> lineCounts_; // of the data files read, by path
};

} // namespace

std::vector<PackageFinding> CheckPackage(const std::string& packageDir)
{
    return Checker(packageDir).Run();
}

int ReportPackageCheck(const std::vector<PackageFinding>& findings, std::FILE* out)
{
    int errors = 0;
    for (const PackageFinding& f : findings) {
        const std::string where = f.line > 0 ? f.file + ":" + std::to_string(f.line) : f.file;
        std::fprintf(out, "%s: %s: %s\n", where.c_str(), f.error ? str::CheckError : str::CheckNote, f.message.c_str());
        errors += f.error ? 1 : 0;
    }
    std::fprintf(out, "%s\n", str::Format(str::CheckSummary, std::to_string(errors),
                                          std::to_string(findings.size() - static_cast<std::size_t>(errors)))
                                  .c_str());
    return errors > 0 ? 1 : 0;
}

} // namespace rv
