#pragma once
#include <cstdio>
#include <charconv>
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace rv {

// Upper case for names: ASCII letters only; Latin-1 bytes stay as they are.
inline std::string UpperAscii(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return s;
}

// The trimming rules of the program, each where its input needs it.

// Spaces and control characters (every byte up to 32) at both ends: package values and data fields.
inline std::string_view TrimControls(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

inline std::string Trim(const std::string& text)
{
    return std::string(TrimControls(text));
}

// Spaces and tabs at both ends: the names and values of profile (INI) lines.
inline std::string_view TrimBlanksAndTabs(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// White space in the sense of the C locale at both ends: the pieces of an SQL script.
inline std::string_view TrimWhiteSpace(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Trailing spaces only: the padding of a CHAR column.
inline std::string_view TrimTrailingBlanks(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// A number with the given decimals and a "." as its mark, whatever the locale says: the run log
// reads the same from the window (whose toolkit sets the locale) and from the console.
inline std::string FixedPoint(double value, int decimals)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("?");
}

// A text from outside (a trusted comment, a name or caption in a package) for a log line or a
// terminal: its control characters (C0, DEL and the C1 range, which some terminals take as escape
// sequences too) stand as \xNN or \u00NN, so that none moves the cursor, clears the screen or
// starts a line. `keepLineBreaks`: a message of several lines keeps them (and its tabs).
// A time span as h:mm:ss, or m:ss below an hour.
inline std::string FormatDuration(double seconds)
{
    const long long total = static_cast<long long>(seconds < 0 ? 0 : seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

inline std::string EscapeControls(std::string_view text, bool keepLineBreaks = false)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) { // U+0080..U+009F in UTF-8
            out += "\\u00";
            out += digits[next >> 4];
            out += digits[next & 0xF];
            ++i;
        } else if (keepLineBreaks && byte == '\r' && next == '\n') {
            continue; // a line break as a file from another system writes it
        } else if ((byte < 0x20 || byte == 0x7F) && !(keepLineBreaks && (byte == '\n' || byte == '\t'))) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

} // namespace rv
