#include "package/IniProfile.h"

#include "support/WholeNumber.h"
#include "support/PathMap.h"
#include "support/Text.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace rv {

namespace {

constexpr std::size_t kMaxValue = 2047;

} // namespace

IniProfile::IniProfile(const std::string& fileName)
{
    std::ifstream in(MapPath(fileName), std::ios::binary);
    if (!in)
        return;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    parse(buffer.str());
}

IniProfile IniProfile::FromText(const std::string& text)
{
    IniProfile ini;
    ini.parse(text);
    return ini;
}

void IniProfile::parse(const std::string& text)
{
    Section* current = nullptr;
    bool currentIsFirst = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = std::string(TrimBlanksAndTabs(text.substr(pos, end - pos)));
        pos = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            const std::string name = UpperAscii(std::string(TrimBlanksAndTabs(line.substr(1, close == std::string::npos ? std::string::npos : close - 1))));
            auto [it, inserted] = sections_.try_emplace(name);
            current = &it->second;
            currentIsFirst = inserted;
            continue;
        }
        if (!current || !currentIsFirst)
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = UpperAscii(std::string(TrimBlanksAndTabs(line.substr(0, eq))));
        std::string value = std::string(TrimBlanksAndTabs(line.substr(eq + 1)));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (value.size() > kMaxValue)
            value.resize(kMaxValue);
        if (current->values.try_emplace(key, std::move(value)).second) {
            int32_t number = 0;
            if (!key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })
                && key[0] != '0' && TryStrToInt(key, number))
                current->lastNumberedKey = std::max(current->lastNumberedKey, static_cast<int>(number));
        }
    }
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
    return TryStrToInt(ReadString(section, key), value) ? value : defaultValue;
}

bool IniProfile::HasSection(const std::string& section) const
{
    return sections_.count(UpperAscii(section)) != 0;
}

int IniProfile::LastNumberedKey(const std::string& section) const
{
    const auto s = sections_.find(UpperAscii(section));
    return s == sections_.end() ? 0 : s->second.lastNumberedKey;
}

std::vector<std::string> ReadIniList(const IniProfile& ini, const std::string& section, int* count)
{
    int32_t n = 0;
    if (!TryStrToInt(ini.ReadString(section, "COUNT"), n))
        n = 0;
    if (count)
        *count = n;
    std::vector<std::string> entries;
    const int last = std::min<int>(n, ini.LastNumberedKey(section));
    for (int i = 1; i <= last; ++i)
        entries.push_back(ini.ReadString(section, std::to_string(i)));
    return entries;
}

} // namespace rv
