#pragma once
#include <string>
#include <string_view>

namespace rv {

// What a text file is read as: the 8-bit Latin-1 bytes the package and installation files are made
// of (Windows' profile files), or UTF-8 (the wizard's own settings file).
enum class TextTarget {
    Latin1,
    Utf8
};

// The text of a file, by its byte-order mark: UTF-8 (EF BB BF) and UTF-16 little or big endian
// (FF FE, FE FF) are converted to the target and lose the mark; text without a mark is returned as
// it is, byte for byte. A character that the target cannot hold, or a malformed sequence, raises
// EFileError naming the file and the line.
std::string DecodeTextFile(const std::string& bytes, const std::string& fileName, TextTarget target);

// Appends the UTF-8 form of one character.
void AppendUtf8(std::string& out, char32_t c);
// Reads the UTF-8 character at s[i] into c and moves i past it; false (i unchanged) for a malformed,
// overlong or surrogate sequence.
bool NextUtf8(std::string_view s, std::size_t& i, char32_t& c);
// The whole text is well-formed UTF-8.
inline bool IsValidUtf8(std::string_view s)
{
    char32_t c = 0;
    for (std::size_t i = 0; i < s.size();)
        if (!NextUtf8(s, i, c))
            return false;
    return true;
}

// Reads a whole file as it is: "" for a file that does not exist; EFileError naming the file for
// one that exists but cannot be read (permissions, a folder).
std::string ReadFileBytes(const std::string& path);

} // namespace rv
