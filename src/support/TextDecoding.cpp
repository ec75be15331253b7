/*
 * Turns the raw bytes of a text file into Latin-1 or UTF-8 text. DecodeTextFile picks the source
 * encoding by the byte-order mark and hands a new Sink to fromUtf8 or fromUtf16; they decode one
 * code point at a time into it, and the Sink encodes that for the target and counts lines, so that
 * an error can name the line. ReadFileBytes is the separate first step that fetches the bytes, and
 * the two UTF-8 primitives keep no state between calls.
 */
#include "support/TextDecoding.h"

#include "support/Errors.h"
#include "support/ResourceStrings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace rv {

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool NextUtf8(std::string_view s, std::size_t& i, char32_t& c)
{
    // The caller must pass i < s.size(): the lead byte is read before the bounds check.
    const auto b = static_cast<unsigned char>(s[i]);
    // The number of continuation bytes the lead byte announces; -1 for a byte that cannot start a
    // character, such as a stray 0x80.
    const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // With continuation bytes, the last one, at i + extra, must still lie inside s; the added 1
    // lets a single-byte character at the very end pass.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0))
        return false;
    // The mask keeps the payload bits of the lead byte: 0x1F for one continuation byte, 0x0F for
    // two, 0x07 for three.
    char32_t value = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((n & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (n & 0x3F);
    }
    // The smallest value that needs each length. C0 80 decodes to 0, which is below 0x80, and is
    // refused as overlong.
    constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (value < least[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    // c and i are changed only here, after every check has passed.
    c = value;
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

namespace {

// Collects decoded characters into the target, counting lines for the messages.
class Sink {
public:
    Sink(const std::string& fileName, TextTarget target) : fileName_(fileName), target_(target) {}
    void put(char32_t c)
    {
        if (target_ == TextTarget::Latin1) {
            // Latin-1 is the first 256 code points, so a value up to 0xFF is the output byte
            // itself.
            if (c > 0xFF)
                fail(str::Format(str::NotInLatin1, hex(c)));
            out_ += static_cast<char>(static_cast<unsigned char>(c));
        } else {
            AppendUtf8(out_, c);
        }
        // Counted after the character is stored, so a failure names the line on which the
        // offending character stands.
        if (c == '\n')
            ++line_;
    }
    [[noreturn]] void fail(const std::string& why) const
    {
        throw EFileError(str::Format(str::TextFileError, fileName_, std::to_string(line_), why));
    }
    std::string take() { return std::move(out_); }

private:
    static std::string hex(char32_t c)
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
        return buf;
    }
    // Held by reference: the name must outlive the Sink.
    const std::string& fileName_;
    TextTarget target_;
    std::string out_;
    int line_ = 1;
};

std::string fromUtf8(const std::string& bytes, std::size_t from, Sink sink)
{
    for (std::size_t i = from; i < bytes.size();) {
        char32_t c = 0;
        if (!NextUtf8(bytes, i, c))
            sink.fail(str::BadUtf8);
        sink.put(c);
    }
    return sink.take();
}

std::string fromUtf16(const std::string& bytes, bool littleEndian, Sink sink)
{
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(littleEndian ? a | (b << 8) : (a << 8) | b);
    };
    if (bytes.size() % 2 != 0)
        sink.fail(str::BadUtf16);
    // Starts behind the two bytes of the mark.
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate needs a low one right behind it, and i + 3 is that unit's last
            // byte. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            if (i + 3 >= bytes.size() || unit(i + 2) < 0xDC00 || unit(i + 2) > 0xDFFF)
                sink.fail(str::BadUtf16);
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A low surrogate that no high one preceded.
            sink.fail(str::BadUtf16);
        }
        sink.put(c);
    }
    return sink.take();
}

bool startsWith(const std::string& s, const char* prefix, std::size_t n)
{
    return s.size() >= n && std::memcmp(s.data(), prefix, n) == 0;
}

} // namespace

std::string DecodeTextFile(const std::string& bytes, const std::string& fileName, TextTarget target)
{
    if (startsWith(bytes, "\xEF\xBB\xBF", 3))
        return fromUtf8(bytes, 3, Sink(fileName, target));
    if (startsWith(bytes, "\xFF\xFE", 2))
        return fromUtf16(bytes, true, Sink(fileName, target));
    if (startsWith(bytes, "\xFE\xFF", 2))
        return fromUtf16(bytes, false, Sink(fileName, target));
    // Without a mark the target plays no part: the bytes are neither checked nor converted.
    return bytes;
}

std::string ReadFileBytes(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // ENOTDIR means that a parent in the path is a plain file, so the file cannot exist
        // either; other errors, such as a denied folder, are reported.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        throw EFileError(str::Format(str::FileCannotOpen, path, std::strerror(errno)));
    }
    // Opening a folder for reading can succeed on Linux and would then look like an empty file.
    if (S_ISDIR(st.st_mode))
        throw EFileError(str::Format(str::FileCannotOpen, path, std::strerror(EISDIR)));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EFileError(str::Format(str::FileCannotOpen, path, std::strerror(errno)));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

} // namespace rv
