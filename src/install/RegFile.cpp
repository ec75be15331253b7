/*
 * Parses the text of a registry export into a map from key path to values and answers lookups from
 * it. The constructor and FromText both end in parse, which decodes the bytes, joins continued
 * lines and passes each line to keyOfLine, or to valueName and valueData. Those helpers report a
 * bad line by throwing BadLine, and parse turns it into an ERegistryException with file and line.
 * Only keys under HKEY_LOCAL_MACHINE are stored, without that root.
 */
#include "install/RegFile.h"

#include "support/ResourceStrings.h"
#include "support/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace rv {

namespace {

// Storing and looking up both go through this form, so case and outer backslashes do not matter:
// "\Software\X\" and "SOFTWARE\x" both become "SOFTWARE\X".
std::string normalKey(std::string path)
{
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    while (!path.empty() && path.front() == '\\')
        path.erase(path.begin());
    return UpperAscii(path);
}

class FileKey : public RegistryKey {
public:
    explicit FileKey(const RegFile::Values& values) : values_(values) {}
    std::string ReadString(const std::string& name) const override
    {
        const auto it = values_.find(UpperAscii(name));
        // A missing string reads as empty, whereas ReadInteger throws for a missing value, having
        // no number that could stand for "not there".
        if (it == values_.end())
            return {};
        if (it->second.type != RegFile::Data::Type::String)
            throw ERegistryException(str::Format(str::RegWrongType, name));
        return it->second.text;
    }
    uint32_t ReadInteger(const std::string& name) const override
    {
        const auto it = values_.find(UpperAscii(name));
        if (it == values_.end() || it->second.type != RegFile::Data::Type::Dword)
            throw ERegistryException(str::Format(str::RegWrongType, name));
        return it->second.dword;
    }

private:
    // A copy, so an opened key stays usable after the RegFile it came from is gone.
    RegFile::Values values_;
};

} // namespace

RegFile::RegFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        // No file is an installation without entries; a file that is there and cannot be read (its
        // permissions, a folder in its place) is named, or the person hunts for a missing install.
        const int error = errno;
        // With ec, exists reports its own failure instead of throwing. If it fails, the absence is
        // not proven and the file is reported as unreadable.
        std::error_code ec;
        if (!std::filesystem::exists(fileName, ec) && !ec)
            return;
        // The stream may fail without setting errno; EACCES then stands in, so that the message
        // does not end in the text for "success".
        throw ERegistryException(str::Format(str::RegFileUnreadable, fileName, std::strerror(error ? error : EACCES)));
    }
    // On some platforms a folder opens as a stream without an error and then yields no data, which
    // would pass for an empty export.
    if (std::filesystem::is_directory(fileName))
        throw ERegistryException(str::Format(str::RegFileUnreadable, fileName, std::strerror(EISDIR)));
    std::ostringstream s;
    s << in.rdbuf();
    parse(s.str(), fileName);
}

// fileName is used only in error messages; nothing is read from disk.
RegFile RegFile::FromText(const std::string& text, const std::string& fileName)
{
    RegFile r;
    r.parse(text, fileName);
    return r;
}

namespace {

// Exports of version 5 are UTF-16 LE with a byte-order mark: the low bytes are kept (ASCII and
// Latin-1). A UTF-8 byte-order mark is dropped.
std::string decodeExport(const std::string& raw)
{
    std::string text = raw;
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF
        && static_cast<unsigned char>(text[1]) == 0xFE) {
        std::string narrow;
        // Starts after the two mark bytes, and a single byte left over at the end is dropped. The
        // bytes 41 00 give "A", while AC 20 has a high byte other than 0 and gives "?".
        for (std::size_t i = 2; i + 1 < text.size(); i += 2)
            narrow += text[i + 1] == 0 ? text[i] : '?';
        text = narrow;
    }
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    return text;
}

// A malformed line: the message without file and line, which the parser adds.
struct BadLine {
    std::string why;
};

void skipBlanks(const std::string& l, std::size_t& pos)
{
    while (pos < l.size() && (l[pos] == ' ' || l[pos] == '\t'))
        ++pos;
}

// The name of a value line ("Name" with \ escapes, or @ for the default value); pos ends after it.
std::string valueName(const std::string& l, std::size_t& pos)
{
    std::string name;
    // The caller must pass a line that is not empty and has no leading blanks. The default value
    // gets the empty name, so it is found later under "".
    if (l[0] == '@') {
        pos = 1;
        return name;
    }
    if (l[0] != '"')
        throw BadLine{str::RegValueOrKeyExpected};
    pos = 1;
    while (pos < l.size() && l[pos] != '"') {
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // name: "a\"b" is read as a"b.
        if (l[pos] == '\\' && pos + 1 < l.size())
            ++pos;
        name += l[pos++];
    }
    if (pos >= l.size())
        throw BadLine{str::RegNameQuoteOpen};
    ++pos;
    return name;
}

// The value after "=": a string, a dword, a hex value of another type; nullopt for a deletion ("-").
std::optional<RegFile::Data> valueData(const std::string& v)
{
    RegFile::Data data;
    if (!v.empty() && v[0] == '"') {
        bool closed = false;
        for (std::size_t i = 1; i < v.size() && !closed; ++i) {
            if (v[i] == '\\' && i + 1 < v.size())
                data.text += v[++i];
            else if (v[i] == '"')
                closed = true;
            else
                data.text += v[i];
        }
        if (!closed)
            throw BadLine{str::RegValueQuoteOpen};
        data.type = RegFile::Data::Type::String;
    } else if (UpperAscii(v.substr(0, 6)) == "DWORD:") {
        const std::string digits = v.substr(6);
        // Checked before std::stoul, which would accept a sign or a 0x prefix and throws types
        // that parse does not catch. At most eight hex digits always fit into 32 bits:
        // dword:0000000A gives 10.
        if (digits.empty() || digits.size() > 8
            || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw BadLine{str::Format(str::RegBadDword, digits)};
        data.type = RegFile::Data::Type::Dword;
        data.dword = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
    } else if (v == "-") {
        return std::nullopt;
    } else if (UpperAscii(v.substr(0, 3)) == "HEX") {
        // The bytes are not kept. The type alone makes ReadString and ReadInteger refuse the value
        // instead of returning something wrong.
        data.type = RegFile::Data::Type::Other;
    } else {
        throw BadLine{str::RegUnknownType};
    }
    return data;
}

bool isHeader(const std::string& l)
{
    return l == "Windows Registry Editor Version 5.00" || l == "REGEDIT4";
}

} // namespace

// A key line "[HKEY_LOCAL_MACHINE\...]": the values that follow belong to it. Deletions and keys
// of other roots take the values that follow nowhere.
RegFile::Values* RegFile::keyOfLine(const std::string& l)
{
    // The last bracket closes the key, so a "]" within the key name stays part of it.
    const std::size_t close = l.rfind(']');
    if (close == std::string::npos)
        throw BadLine{str::RegBracketMissing};
    const std::string path = l.substr(1, close - 1);
    if (!path.empty() && path[0] == '-')
        return nullptr;
    const std::string root = "HKEY_LOCAL_MACHINE";
    const std::string up = UpperAscii(path);
    // The root must be followed by a backslash or the end, otherwise a root that merely starts
    // with the same letters would match.
    if (up.compare(0, root.size(), root) != 0 || (up.size() > root.size() && up[root.size()] != '\\'))
        return nullptr;
    // Creates the entry even if no values follow, so an empty key can still be opened. A key line
    // that appears again adds to the same entry.
    return &keys_[normalKey(path.substr(root.size()))];
}

void RegFile::parse(const std::string& raw, const std::string& fileName)
{
    const std::string text = decodeExport(raw);
    std::istringstream in(text);
    std::string line, pending;
    int number = 0, pendingLine = 0;
    bool headerSeen = false;
    Values* current = nullptr;
    try {
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!pending.empty()) { // continuation of a hex value
                const std::size_t b = line.find_first_not_of(" \t");
                pending += b == std::string::npos ? "" : line.substr(b);
            } else {
                pending = line;
                pendingLine = number;
            }
            if (!pending.empty() && pending.back() == '\\' && pending.find("=hex") != std::string::npos) {
                pending.pop_back();
                continue;
            }
            std::string l = std::move(pending);
            // A moved-from string has no guaranteed content, and the continuation test above
            // relies on pending being empty.
            pending.clear();
            const std::size_t b = l.find_first_not_of(" \t");
            if (b == std::string::npos || l[b] == ';')
                continue;
            l = l.substr(b);
            // The first line that is neither blank nor a comment has to be the header.
            if (!headerSeen) {
                if (!isHeader(l))
                    throw BadLine{str::RegHeaderExpected};
                headerSeen = true;
            } else if (l[0] == '[') {
                current = keyOfLine(l);
            } else {
                std::size_t pos = 0;
                const std::string name = valueName(l, pos);
                skipBlanks(l, pos);
                if (pos >= l.size() || l[pos] != '=')
                    throw BadLine{str::RegEqualsExpected};
                ++pos;
                skipBlanks(l, pos);
                std::optional<Data> data = valueData(l.substr(pos));
                // Under a key that is not stored, current is null: the line has still been checked
                // for errors, but its value is dropped.
                if (data && current)
                    current->emplace(UpperAscii(name), std::move(*data));
            }
        }
        // Reached with text that holds nothing but comments, for example. An export that is empty
        // or all blanks is accepted and has no keys.
        if (!headerSeen && text.find_first_not_of(" \t\r\n") != std::string::npos) {
            pendingLine = 1;
            throw BadLine{str::RegHeaderExpected};
        }
    } catch (const BadLine& bad) {
        throw ERegistryException(str::Format(str::RegFileError, fileName, std::to_string(pendingLine), bad.why));
    }
}

std::unique_ptr<RegistryKey> RegFile::OpenKeyReadOnly(const std::string& path) const
{
    const auto it = keys_.find(normalKey(path));
    if (it == keys_.end())
        return nullptr;
    return std::make_unique<FileKey>(it->second);
}

} // namespace rv
