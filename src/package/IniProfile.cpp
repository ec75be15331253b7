/*
 * Turns the text of a profile file into a map from section name to keys, values and line numbers,
 * and answers lookups from that map. Both ways in, the path constructor and FromText, decode the
 * bytes first and then run parse once. The read methods work on the stored sections without going
 * back to the file. Names go through UpperAscii when stored and again when looked up, so both
 * sides must keep the same folding.
 */
#include "package/IniProfile.h"

#include "support/WholeNumber.h"
#include "support/PathMap.h"
#include "support/Text.h"

#include <algorithm>

namespace rv {

namespace {

constexpr std::size_t kMaxValue = 2047;

} // namespace

IniProfile::IniProfile(const std::string& fileName, TextTarget target)
{
    parse(DecodeTextFile(ReadFileBytes(MapPath(fileName)), fileName, target));
}

IniProfile IniProfile::FromText(const std::string& text, TextTarget target)
{
    IniProfile ini;
    ini.parse(DecodeTextFile(text, "<text>", target));
    return ini;
}

void IniProfile::parse(const std::string& text)
{
    // Points into sections_; an unordered_map keeps its elements in place when it grows, so the
    // pointer survives later insertions.
    Section* current = nullptr;
    bool currentIsFirst = false;
    std::size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        ++lineNo;
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = std::string(TrimBlanksAndTabs(text.substr(pos, end - pos)));
        if (end == text.size())
            openLastLine_ = lineNo;
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1); // CR LF is one break
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            // Without a "]" the rest of the line is the name, and text after the "]" is ignored:
            // "[a]x" and "[a" both give "A".
            const std::string name = UpperAscii(std::string(
                TrimBlanksAndTabs(line.substr(1, close == std::string::npos ? std::string::npos : close - 1))));
            auto [it, inserted] = sections_.try_emplace(name);
            current = &it->second;
            // A repeated header finds its section already there, and the keys below it are skipped
            // until the next header.
            currentIsFirst = inserted;
            if (inserted)
                current->line = lineNo;
            continue;
        }
        if (!current || !currentIsFirst)
            continue;
        // A line without "=" is a key without value, as the profile functions read it.
        const std::size_t eq = line.find('=');
        const std::string key = UpperAscii(std::string(TrimBlanksAndTabs(line.substr(0, eq))));
        std::string value
            = eq == std::string::npos ? std::string() : std::string(TrimBlanksAndTabs(line.substr(eq + 1)));
        // The length test keeps a lone quote as a value. Blanks inside the quotes stay, since the
        // trimming came first.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (value.size() > kMaxValue)
            value.resize(kMaxValue);
        if (current->values.try_emplace(key, std::move(value)).second) {
            current->lines.emplace(key, lineNo);
            int32_t number = 0;
            // Callers look a numbered key up again by std::to_string, which would turn "01" into
            // "1" and miss it; so a leading zero, and with it "0", keeps a key out of this list.
            if (!key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })
                && key[0] != '0' && TryStrToInt(key, number))
                current->numberedKeys.push_back(number);
        }
    }
}

int IniProfile::LineOf(const std::string& section, const std::string& key) const
{
    const auto s = sections_.find(UpperAscii(section));
    if (s == sections_.end())
        return 0;
    if (key.empty())
        return s->second.line;
    const auto l = s->second.lines.find(UpperAscii(key));
    return l == s->second.lines.end() ? 0 : l->second;
}

std::string IniProfile::ReadString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) const
{
    const auto s = sections_.find(UpperAscii(section));
    if (s == sections_.end())
        return defaultValue;
    const auto v = s->second.values.find(UpperAscii(key));
    return v == s->second.values.end() ? defaultValue : v->second;
}

int IniProfile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const
{
    int32_t value = 0;
    // A missing key reads as an empty text, which fails the conversion and so yields the default.
    return TryStrToInt(ReadString(section, key), value) ? value : defaultValue;
}

bool IniProfile::HasSection(const std::string& section) const
{
    return sections_.count(UpperAscii(section)) != 0;
}

std::vector<int> IniProfile::NumberedKeys(const std::string& section) const
{
    const auto s = sections_.find(UpperAscii(section));
    if (s == sections_.end())
        return {};
    std::vector<int> keys = s->second.numberedKeys;
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace rv
