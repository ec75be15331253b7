#pragma once
#include "support/TextDecoding.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace rv {

// A file in the Windows profile format, read with the semantics of the profile functions:
// section and key names without regard to case, the value after the first "=" trimmed of blanks
// and of one pair of enclosing quotes, cut after 2047 characters, the first of a repeated key
// and the first of a repeated section counting; a line without "=" inside a section is a key with
// an empty value. A missing file, section or key reads as empty. Values are 8-bit text, kept byte
// for byte; a file with a byte-order mark (UTF-8, or UTF-16 as Notepad's "Unicode") is converted to
// the target first.
class IniProfile {
public:
    // Reads the file through the path mapping. A missing file is an empty profile; one that
    // exists and cannot be read, or cannot be converted, raises EFileError naming it.
    explicit IniProfile(const std::string& fileName, TextTarget target = TextTarget::Latin1);

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue = {}) const;
    // A missing key, or a text that is no whole number, yields the default.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool HasSection(const std::string& section) const;
    // The keys of the section that are positive decimal numbers, ascending: the entries of a list.
    std::vector<int> NumberedKeys(const std::string& section) const;
    // The line (from 1) of the section's header, or of the key that counts; 0 when there is none.
    int LineOf(const std::string& section, const std::string& key = {}) const;
    // The last line (from 1) when the text ends inside it, without a line break: where a file cut
    // short in transit stops; 0 when the text ends with a break or is empty.
    int OpenLastLine() const { return openLastLine_; }

    // Parses the bytes of a profile file (exposed for tests and fuzzing).
    static IniProfile FromText(const std::string& text, TextTarget target = TextTarget::Latin1);

private:
    IniProfile() = default;
    void parse(const std::string& text);

    struct Section {
        std::unordered_map<std::string, std::string> values; // key in upper case
        std::unordered_map<std::string, int> lines; // of the keys, from 1
        std::vector<int> numberedKeys;
        int line = 0; // of the header
    };
    std::unordered_map<std::string, Section> sections_; // section name in upper case
    int openLastLine_ = 0;
};

} // namespace rv
