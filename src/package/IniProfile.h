#pragma once
#include <string>
#include <unordered_map>
#include <vector>

namespace rv {

// A file in the Windows profile format, read with the semantics of the profile functions:
// section and key names without regard to case, the value after the first "=" trimmed of blanks
// and of one pair of enclosing quotes, cut after 2047 characters, the first of a repeated key
// and the first of a repeated section counting. A missing file, section or key reads as empty.
// Values are 8-bit text, kept byte for byte.
class IniProfile {
public:
    // Reads the file through the path mapping; a file that cannot be read is an empty profile.
    explicit IniProfile(const std::string& fileName);

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue = {}) const;
    // A missing key, or a text that is no whole number, yields the default.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool HasSection(const std::string& section) const;
    // The largest key of the section that is a positive decimal number (0 when none): keys of a
    // list beyond it are all missing, so a list reader may stop there.
    int LastNumberedKey(const std::string& section) const;

    // Parses profile text (exposed for tests and fuzzing).
    static IniProfile FromText(const std::string& text);

private:
    IniProfile() = default;
    void parse(const std::string& text);

    struct Section {
        std::unordered_map<std::string, std::string> values; // key in upper case
        int lastNumberedKey = 0;
    };
    std::unordered_map<std::string, Section> sections_; // section name in upper case
};

// Reads a list section: "COUNT" and the keys 1..COUNT; a missing or empty key gives an empty
// entry. Keys after the last one present are all empty, so the list stops there.
std::vector<std::string> ReadIniList(const IniProfile& ini, const std::string& section, int* count = nullptr);

} // namespace rv
