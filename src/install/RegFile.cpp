#include "install/RegFile.h"

#include "support/Text.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace rv {

namespace {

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
        if (it == values_.end())
            return {};
        if (it->second.type != RegFile::Data::Type::String)
            throw ERegistryException("Ungültiger Datentyp für '" + name + "'");
        return it->second.text;
    }
    uint32_t ReadInteger(const std::string& name) const override
    {
        const auto it = values_.find(UpperAscii(name));
        if (it == values_.end() || it->second.type != RegFile::Data::Type::Dword)
            throw ERegistryException("Ungültiger Datentyp für '" + name + "'");
        return it->second.dword;
    }

private:
    RegFile::Values values_;
};

} // namespace

RegFile::RegFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return;
    std::ostringstream s;
    s << in.rdbuf();
    parse(s.str(), fileName);
}

RegFile RegFile::FromText(const std::string& text, const std::string& fileName)
{
    RegFile r;
    r.parse(text, fileName);
    return r;
}

void RegFile::parse(const std::string& raw, const std::string& fileName)
{
    std::string text = raw;
    // Exports of version 5 are UTF-16 LE with a byte-order mark; keep the low bytes (ASCII/Latin-1).
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE) {
        std::string narrow;
        for (std::size_t i = 2; i + 1 < text.size(); i += 2)
            narrow += text[i + 1] == 0 ? text[i] : '?';
        text = narrow;
    }
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);

    auto fail = [&](int line, const std::string& why) {
        throw ERegistryException("Registrierungsdatei " + fileName + ", Zeile " + std::to_string(line) + ": " + why);
    };

    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool headerSeen = false;
    Values* current = nullptr;
    std::string pending;
    int pendingLine = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!pending.empty()) {
            // continuation of a hex value
            std::size_t b = line.find_first_not_of(" \t");
            pending += b == std::string::npos ? "" : line.substr(b);
        } else {
            pending = line;
            pendingLine = number;
        }
        if (!pending.empty() && pending.back() == '\\' && pending.find("=hex") != std::string::npos) {
            pending.pop_back();
            continue;
        }
        std::string l = pending;
        pending.clear();
        const std::size_t b = l.find_first_not_of(" \t");
        if (b == std::string::npos || l[b] == ';')
            continue;
        l = l.substr(b);
        if (!headerSeen) {
            if (l != "Windows Registry Editor Version 5.00" && l != "REGEDIT4")
                fail(pendingLine, "Kopfzeile einer Registrierungsdatei erwartet");
            headerSeen = true;
            continue;
        }
        if (l[0] == '[') {
            const std::size_t close = l.rfind(']');
            if (close == std::string::npos)
                fail(pendingLine, "']' fehlt");
            std::string path = l.substr(1, close - 1);
            if (!path.empty() && path[0] == '-') { // deletion entries remove nothing here
                current = nullptr;
                continue;
            }
            const std::string root = "HKEY_LOCAL_MACHINE";
            const std::string up = UpperAscii(path);
            if (up.compare(0, root.size(), root) != 0 || (up.size() > root.size() && up[root.size()] != '\\')) {
                current = nullptr; // keys of other roots are not ours
                continue;
            }
            current = &keys_[normalKey(path.substr(root.size()))];
            continue;
        }
        // "Name"=value or @=value
        std::string name;
        std::size_t pos = 0;
        if (l[0] == '@') {
            pos = 1;
        } else if (l[0] == '"') {
            pos = 1;
            while (pos < l.size() && l[pos] != '"') {
                if (l[pos] == '\\' && pos + 1 < l.size())
                    ++pos;
                name += l[pos++];
            }
            if (pos >= l.size())
                fail(pendingLine, "Anführungszeichen des Namens nicht geschlossen");
            ++pos;
        } else {
            fail(pendingLine, "Wert oder Schlüssel erwartet");
        }
        while (pos < l.size() && (l[pos] == ' ' || l[pos] == '\t'))
            ++pos;
        if (pos >= l.size() || l[pos] != '=')
            fail(pendingLine, "'=' erwartet");
        ++pos;
        while (pos < l.size() && (l[pos] == ' ' || l[pos] == '\t'))
            ++pos;
        const std::string v = l.substr(pos);
        Data data;
        if (!v.empty() && v[0] == '"') {
            std::size_t i = 1;
            bool closed = false;
            for (; i < v.size(); ++i) {
                if (v[i] == '\\' && i + 1 < v.size()) {
                    data.text += v[++i];
                } else if (v[i] == '"') {
                    closed = true;
                    break;
                } else {
                    data.text += v[i];
                }
            }
            if (!closed)
                fail(pendingLine, "Anführungszeichen des Wertes nicht geschlossen");
            data.type = Data::Type::String;
        } else if (UpperAscii(v.substr(0, 6)) == "DWORD:") {
            const std::string digits = v.substr(6);
            if (digits.empty() || digits.size() > 8
                || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                fail(pendingLine, "ungültiger dword-Wert '" + digits + "'");
            data.type = Data::Type::Dword;
            data.dword = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
        } else if (v == "-") {
            continue;
        } else if (UpperAscii(v.substr(0, 3)) == "HEX") {
            data.type = Data::Type::Other;
        } else {
            fail(pendingLine, "unbekannter Werttyp");
        }
        if (current)
            current->emplace(UpperAscii(name), std::move(data));
    }
    if (!headerSeen && !text.empty() && text.find_first_not_of(" \t\r\n") != std::string::npos)
        fail(1, "Kopfzeile einer Registrierungsdatei erwartet");
}

std::unique_ptr<RegistryKey> RegFile::OpenKeyReadOnly(const std::string& path) const
{
    const auto it = keys_.find(normalKey(path));
    if (it == keys_.end())
        return nullptr;
    return std::make_unique<FileKey>(it->second);
}

} // namespace rv
