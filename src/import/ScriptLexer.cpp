/*
 * Cuts script text into tokens by looking at the characters from a given position, without keeping
 * state between calls. ScanScriptToken does the cutting; skipping filler and finding the first
 * line of code build on it, so they agree on where comments end.
 */
#include "import/ScriptLexer.h"

#include <cctype>

namespace rv {

namespace {

// CR LF counts once, at its LF: the CR is passed over when an LF follows.
bool isLineEnd(const std::string& s, std::size_t pos)
{
    return s[pos] == '\n' || (s[pos] == '\r' && (pos + 1 >= s.size() || s[pos + 1] != '\n'));
}

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

bool IsScriptWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// pos must lie inside the text, since s[pos] is read at once. A token holds at least one
// character, so loops that continue at its end make progress.
ScriptToken ScanScriptToken(const std::string& s, std::size_t pos)
{
    using Kind = ScriptToken::Kind;
    ScriptToken t;
    t.begin = pos;
    const char c = s[pos];
    if (isBlank(c)) {
        t.kind = Kind::Blank;
        t.end = pos;
        while (t.end < s.size() && isBlank(s[t.end]))
            ++t.end;
    } else if (s.compare(pos, 2, "--") == 0) {
        t.kind = Kind::LineComment;
        const std::size_t nl = s.find_first_of("\r\n", pos);
        t.end = nl == std::string::npos ? s.size() : nl;
    } else if (s.compare(pos, 2, "/*") == 0) {
        t.kind = Kind::BlockComment;
        const std::size_t close = s.find("*/", pos + 2);
        t.unclosed = close == std::string::npos;
        t.end = t.unclosed ? s.size() : close + 2;
    } else if (c == '\'' || c == '"') {
        t.kind = c == '\'' ? Kind::String : Kind::QuotedName;
        std::size_t i = pos + 1;
        while (i < s.size()) {
            // A doubled quote is skipped as a pair: in 'it''s' the scan goes on after the two
            // middle quotes and ends at the last one.
            if (s[i] == c) {
                if (i + 1 < s.size() && s[i + 1] == c) {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        }
        t.unclosed = i >= s.size();
        t.end = t.unclosed ? s.size() : i + 1;
    } else if (IsScriptWordChar(c)) {
        t.kind = Kind::Word;
        t.end = pos;
        while (t.end < s.size() && IsScriptWordChar(s[t.end]))
            ++t.end;
    } else {
        t.kind = Kind::Other;
        t.end = pos + 1;
    }
    return t;
}

std::size_t SkipScriptFiller(const std::string& s, std::size_t pos)
{
    while (pos < s.size()) {
        const ScriptToken t = ScanScriptToken(s, pos);
        if (!t.Filler())
            break;
        pos = t.end;
    }
    return pos;
}

// to must not exceed the text's size.
int ScriptLineEnds(const std::string& s, std::size_t from, std::size_t to)
{
    int n = 0;
    for (std::size_t i = from; i < to; ++i)
        n += isLineEnd(s, i) ? 1 : 0;
    return n;
}

std::string FirstCodeLine(const std::string& statement)
{
    const std::size_t code = SkipScriptFiller(statement, 0);
    // A statement of nothing but blanks and comments is returned whole.
    if (code >= statement.size())
        return statement;
    const std::size_t end = statement.find_first_of("\r\n", code);
    return statement.substr(code, end == std::string::npos ? std::string::npos : end - code);
}

} // namespace rv
