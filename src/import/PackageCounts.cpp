#include "import/PackageCounts.h"

#include "import/LineReader.h"
#include "package/PackageModel.h"
#include "support/Errors.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"
#include "support/TextDecoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace rv {

namespace {

// The edits of one run: per file on disk, the new text of each changed line.
using Edits = std::map<std::string, std::map<int, std::string>>;

// The highest key an entry is written under: what COUNT must be for every entry to be read.
int highestKey(const ListSection& list)
{
    int highest = 0;
    for (const ListItem& item : list.items)
        if (item.line > 0 && !item.missing)
            highest = std::max(highest, item.key);
    for (const ListItem& item : list.beyondCount)
        highest = std::max(highest, item.key);
    return highest;
}

// The lines of a file, each with its own line break, so that a changed line keeps its ending.
std::vector<std::string> linesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        end += (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1;
        lines.push_back(bytes.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string bodyOf(const std::string& line)
{
    return line.substr(0, line.find_first_of("\r\n"));
}

class Counter {
public:
    explicit Counter(Edits& edits) : edits_(edits) {}

    void FixCount(const std::string& file, const ListSection& list)
    {
        if (!list.present || list.countLine == 0)
            return; // no COUNT line to set: adding one would change more than a count
        const int wanted = highestKey(list);
        if (list.count.Valid() && list.count.Value() == wanted)
            return;
        edit(file, list.countLine, [&](const std::string& line) {
            const std::size_t eq = line.find('=');
            return line.substr(0, eq + 1) + std::to_string(wanted);
        });
    }

    // The group's third field: the lines of its data files.
    void FixRecords(const VersionDescription& description, const GroupEntry& group)
    {
        if (group.Empty() || group.fieldCount < 2)
            return;
        int64_t lines = 0;
        for (const FileEntry& file : description.Files(group))
            lines += linesIn(MapPath(description.DataPath(file)));
        if (group.countText == std::to_string(lines))
            return;
        edit(group.place.file, group.place.line, [&](const std::string& line) {
            const std::size_t eq = line.find('=');
            std::vector<std::string> fields;
            std::string value = line.substr(eq + 1);
            for (std::size_t start = 0;;) {
                const std::size_t semi = value.find(';', start);
                fields.push_back(value.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
                if (semi == std::string::npos)
                    break;
                start = semi + 1;
            }
            if (fields.size() < 3)
                fields.resize(3);
            fields[2] = std::to_string(lines);
            std::string joined = line.substr(0, eq + 1);
            for (std::size_t i = 0; i < fields.size(); ++i)
                joined += (i ? ";" : "") + fields[i];
            return joined;
        });
    }

private:
    template <typename F>
    void edit(const std::string& file, int line, F change)
    {
        const std::vector<std::string>& lines = linesOfFile(file);
        if (line < 1 || line > static_cast<int>(lines.size()))
            return;
        std::map<int, std::string>& changes = edits_[file];
        const std::string current
            = changes.count(line) ? changes[line] : bodyOf(lines[static_cast<std::size_t>(line - 1)]);
        changes[line] = change(current);
    }

    const std::vector<std::string>& linesOfFile(const std::string& file)
    {
        auto it = cache_.find(file);
        if (it == cache_.end())
            it = cache_.emplace(file, linesOf(ReadFileBytes(file))).first;
        return it->second;
    }

    static int64_t linesIn(const std::string& path)
    {
        try {
            return LineReader(path).LineCount();
        } catch (const EFileError&) {
            return 0; // a missing or empty file holds no records; the check names it
        }
    }

    Edits& edits_;
    std::map<std::string, std::vector<std::string>> cache_;
};

// Each changed file: its old text goes to FILE.bak (the first time in a run: the maker's own),
// the new one takes its place whole.
std::vector<CountFix> write(const Edits& edits, std::set<std::string>& backedUp)
{
    std::vector<CountFix> fixes;
    for (const auto& [file, changes] : edits) {
        std::vector<std::string> lines = linesOf(ReadFileBytes(file));
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto change = changes.find(static_cast<int>(i + 1));
            if (change != changes.end() && change->second != bodyOf(lines[i])) {
                fixes.push_back({file, static_cast<int>(i + 1), bodyOf(lines[i]), change->second});
                text += change->second + lines[i].substr(bodyOf(lines[i]).size());
            } else {
                text += lines[i];
            }
        }
        if (fixes.empty() || fixes.back().file != file)
            continue;
        const std::string fresh = file + ".new";
        std::ofstream(fresh, std::ios::binary | std::ios::trunc) << text;
        // The old text is written beside first and the new one renamed over the file: a kill at any
        // moment leaves the file whole, old or new, never missing.
        const bool first = backedUp.insert(file).second;
        if (first) {
            const std::string old = ReadFileBytes(file);
            std::ofstream(file + ".bak", std::ios::binary | std::ios::trunc) << old;
            if (std::ifstream(file + ".bak", std::ios::binary | std::ios::ate).tellg()
                != static_cast<std::streamoff>(old.size()))
                throw EFileError(str::Format(str::CountsNotWritten, file, std::strerror(errno)));
        }
        if (std::ifstream(fresh, std::ios::binary | std::ios::ate).tellg() != static_cast<std::streamoff>(text.size())
            || std::rename(fresh.c_str(), file.c_str()) != 0)
            throw EFileError(str::Format(str::CountsNotWritten, file, std::strerror(errno)));
    }
    return fixes;
}

} // namespace

namespace {

// One pass over the package as it reads now. A list's entries are read up to its COUNT, so what a
// corrected COUNT brings into view is counted by the next pass.
std::vector<CountFix> onePass(const std::string& packageDir, std::set<std::string>& backedUp)
{
    const UpdatePackage package(packageDir);
    Edits edits;
    Counter counter(edits);
    counter.FixCount(MapPath(package.FilePath()), package.VersionList());
    std::set<std::string> done; // a description, a section, a group: set once
    for (const VersionEntry& version : package.Versions()) {
        if (version.Empty())
            continue;
        const VersionDescription* description = nullptr;
        try {
            description = &package.Description(version);
        } catch (const EFileError&) {
            continue; // the check names what cannot be read
        }
        if (!description->Inside() || !description->Exists())
            continue;
        const std::string shown = description->ShownPath();
        auto once = [&](const std::string& what) { return done.insert(shown + "\n" + what).second; };
        for (const char* edition : {"P", "L"}) {
            if (once(std::string("[") + edition))
                counter.FixCount(shown, description->List(edition));
            for (const GroupEntry& group : description->Groups(edition)) {
                if (once("@" + group.place.file + ":" + std::to_string(group.place.line)))
                    counter.FixRecords(*description, group);
                if (!group.fileList.empty() && once("[" + group.fileList))
                    counter.FixCount(shown, description->List(group.fileList));
                for (const FileEntry& file : description->Files(group))
                    if (!file.fieldList.empty() && once("[" + file.fieldList))
                        counter.FixCount(shown, description->List(file.fieldList));
            }
        }
    }
    return write(edits, backedUp);
}

} // namespace

std::vector<CountFix> FixPackageCounts(const std::string& packageDir)
{
    std::vector<CountFix> fixes;
    std::set<std::string> backedUp;
    for (int pass = 0; pass < 8; ++pass) {
        const std::vector<CountFix> more = onePass(packageDir, backedUp);
        if (more.empty())
            break;
        for (const CountFix& fix : more) {
            const auto same = std::find_if(fixes.begin(), fixes.end(),
                                           [&](const CountFix& f) { return f.file == fix.file && f.line == fix.line; });
            if (same == fixes.end())
                fixes.push_back(fix);
            else
                same->after = fix.after; // from the maker's text to the last
        }
    }
    return fixes;
}

} // namespace rv
