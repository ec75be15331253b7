#include "import/ScriptSplitter.h"

#include "support/WholeNumber.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace rv {

namespace {

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

bool equalsWord(const std::string& a, const char* b)
{
    return ::strcasecmp(a.c_str(), b) == 0;
}

// Lines end at LF, CR LF or a CR alone.
bool isLineEnd(const std::string& s, std::size_t pos)
{
    return s[pos] == '\n' || (s[pos] == '\r' && (pos + 1 >= s.size() || s[pos + 1] != '\n'));
}

int lineEnds(const std::string& s, std::size_t from, std::size_t to)
{
    int n = 0;
    for (std::size_t i = from; i < to; ++i)
        n += isLineEnd(s, i) ? 1 : 0;
    return n;
}

// Skips blanks and comments from pos; returns the first position of real text.
std::size_t skipBlanksAndComments(const std::string& s, std::size_t pos)
{
    while (pos < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[pos]))) {
            ++pos;
        } else if (s.compare(pos, 2, "--") == 0) {
            const std::size_t nl = s.find_first_of("\r\n", pos);
            pos = nl == std::string::npos ? s.size() : nl + 1;
        } else if (s.compare(pos, 2, "/*") == 0) {
            const std::size_t end = s.find("*/", pos + 2);
            pos = end == std::string::npos ? s.size() : end + 2;
        } else {
            break;
        }
    }
    return pos;
}

// Words of the statement's real text, upper-cased, outside strings and comments (the first few).
std::vector<std::string> leadingWords(const std::string& s, std::size_t count)
{
    std::vector<std::string> words;
    std::size_t pos = skipBlanksAndComments(s, 0);
    while (pos < s.size() && words.size() < count) {
        if (isWordChar(s[pos])) {
            std::size_t end = pos;
            while (end < s.size() && isWordChar(s[end]))
                ++end;
            std::string w = s.substr(pos, end - pos);
            for (char& c : w)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            words.push_back(w);
            pos = skipBlanksAndComments(s, end);
        } else {
            break;
        }
    }
    return words;
}

// Text after the keyword(s) of a SET command.
std::string argumentAfter(const std::string& text, std::size_t words)
{
    std::size_t pos = skipBlanksAndComments(text, 0);
    for (std::size_t i = 0; i < words; ++i) {
        while (pos < text.size() && isWordChar(text[pos]))
            ++pos;
        pos = skipBlanksAndComments(text, pos);
    }
    return std::string(TrimWhiteSpace(text.substr(pos)));
}

ScriptItem classify(const std::string& text, int line)
{
    ScriptItem item;
    item.text = text;
    item.line = line;
    const auto w = leadingWords(text, 3);
    if (w.size() == 1 && (w[0] == "COMMIT" || w[0] == "ROLLBACK"))
        item.kind = w[0] == "COMMIT" ? ScriptItem::Kind::Commit : ScriptItem::Kind::Rollback;
    else if (w.size() == 2 && (w[0] == "COMMIT" || w[0] == "ROLLBACK") && w[1] == "WORK")
        item.kind = w[0] == "COMMIT" ? ScriptItem::Kind::Commit : ScriptItem::Kind::Rollback;
    if (!w.empty())
        for (const char* verb : {"CREATE", "ALTER", "DROP", "RECREATE", "DECLARE", "GRANT", "REVOKE", "COMMENT"})
            if (w[0] == verb)
                item.ddl = true;
    if (w.empty() || w[0] != "SET" || w.size() < 2)
        return item;
    int32_t n = 0;
    const std::string& k = w[1];
    if (k == "TERM") {
        item.kind = ScriptItem::Kind::SetTerm;
        item.arg = argumentAfter(text, 2);
    } else if (k == "AUTODDL") {
        item.kind = ScriptItem::Kind::AutoDDL;
        item.arg = argumentAfter(text, 2);
    } else if (k == "SQLDIALECT" || (k == "SQL" && w.size() > 2 && w[2] == "DIALECT")) {
        item.kind = ScriptItem::Kind::SqlDialect;
        item.arg = argumentAfter(text, k == "SQL" ? 3 : 2);
        item.number = TryStrToInt(item.arg, n) ? n : 0;
    } else if (k == "IGNOREEXCEPTCNT") {
        item.kind = ScriptItem::Kind::IgnoreExceptCnt;
        item.arg = argumentAfter(text, 2);
        item.number = TryStrToInt(item.arg, n) ? n : 0;
    } else if (k == "BLOBDISPLAY" || k == "COUNT" || k == "ECHO" || k == "LIST" || k == "NAMES" || k == "PLAN"
               || k == "STATS" || k == "TIME") {
        item.kind = ScriptItem::Kind::Ignored;
    }
    return item;
}

bool isBodyStatement(const std::vector<std::string>& w)
{
    auto at = [&](std::size_t i) -> std::string { return i < w.size() ? w[i] : std::string(); };
    std::size_t i = 0;
    if (at(0) == "EXECUTE" && at(1) == "BLOCK")
        return true;
    if (at(0) == "CREATE" && at(1) == "OR" && at(2) == "ALTER")
        i = 3;
    else if (at(0) == "CREATE" || at(0) == "ALTER" || at(0) == "RECREATE")
        i = 1;
    else
        return false;
    const std::string kind = at(i);
    return kind == "PROCEDURE" || kind == "TRIGGER" || kind == "FUNCTION" || kind == "PACKAGE";
}

// Whether a ";" of a procedure, trigger, function, package or block body belongs to the body:
// after its AS, inside BEGIN ... END (CASE ... END nested), or before the first BEGIN.
class BodyTracker {
public:
    void reset() { *this = BodyTracker(); }
    // The first word of a statement: its first words tell whether it has a body.
    bool headChecked() const { return headChecked_; }
    void checkHead(const std::string& head)
    {
        headChecked_ = true;
        body_ = isBodyStatement(leadingWords(head, 4));
    }
    void word(const std::string& word)
    {
        if (!body_)
            return;
        if (equalsWord(word, "AS")) {
            seenAs_ = true;
        } else if (seenAs_ && equalsWord(word, "BEGIN")) {
            ++depth_;
            seenBegin_ = true;
        } else if (seenAs_ && seenBegin_ && equalsWord(word, "CASE")) {
            ++depth_;
        } else if (seenAs_ && equalsWord(word, "END") && depth_ > 0) {
            --depth_;
        }
    }
    bool insideBody() const { return body_ && seenAs_ && (depth_ > 0 || !seenBegin_); }

private:
    bool headChecked_ = false, body_ = false, seenAs_ = false, seenBegin_ = false;
    int depth_ = 0;
};

// Skips what cannot hold a terminator at pos: a comment, a '...' text or a "..." identifier (a
// doubled quote stays inside), counting the line breaks it spans. Returns pos when none starts
// there. A "--" comment ends before its line break. `unclosed`: the text or comment runs to the
// end of the script.
std::size_t skipInert(const std::string& s, std::size_t pos, int& line, bool& unclosed)
{
    const char c = s[pos];
    if (s.compare(pos, 2, "--") == 0) {
        const std::size_t nl = s.find_first_of("\r\n", pos);
        return nl == std::string::npos ? s.size() : nl;
    }
    if (s.compare(pos, 2, "/*") == 0) {
        const std::size_t end = s.find("*/", pos + 2);
        unclosed = end == std::string::npos;
        const std::size_t stop = unclosed ? s.size() : end + 2;
        line += lineEnds(s, pos, stop);
        return stop;
    }
    if (c != '\'' && c != '"')
        return pos;
    std::size_t i = pos + 1;
    while (i < s.size()) {
        if (s[i] == c) {
            if (i + 1 < s.size() && s[i + 1] == c) {
                i += 2;
                continue;
            }
            break;
        }
        if (isLineEnd(s, i))
            ++line;
        ++i;
    }
    unclosed = i >= s.size();
    return unclosed ? s.size() : i + 1;
}

} // namespace

std::vector<ScriptItem> SplitScript(const std::string& s)
{
    return SplitScript(s, nullptr);
}

std::vector<ScriptItem> SplitScript(const std::string& s, ScriptEnd* scriptEnd)
{
    std::vector<ScriptItem> items;
    std::string term = ";";
    std::size_t start = 0;
    int line = 1, startLine = 1;
    BodyTracker body; // of the current statement, while the terminator is ";"

    auto emit = [&](std::size_t end) {
        const std::string raw = s.substr(start, end - start);
        const std::size_t real = skipBlanksAndComments(raw, 0);
        if (real < raw.size()) {
            const int itemLine = startLine + lineEnds(raw, 0, real);
            ScriptItem item = classify(std::string(TrimWhiteSpace(raw)), itemLine);
            if (item.kind == ScriptItem::Kind::SetTerm && !item.arg.empty())
                term = item.arg;
            items.push_back(std::move(item));
        }
        body.reset();
    };

    std::size_t pos = 0;
    while (pos < s.size()) {
        if (isLineEnd(s, pos)) {
            ++line;
            ++pos;
            continue;
        }
        const int inertLine = line;
        bool unclosed = false;
        if (const std::size_t after = skipInert(s, pos, line, unclosed); after != pos) {
            if (unclosed && scriptEnd) {
                scriptEnd->openLine = inertLine;
                scriptEnd->opener = s.compare(pos, 2, "/*") == 0 ? "/*" : std::string(1, s[pos]);
                scriptEnd->openText = s.substr(pos);
            }
            pos = after;
            continue;
        }
        if (s.compare(pos, term.size(), term) == 0 && !(term == ";" && body.insideBody())) {
            const std::size_t length = term.size(); // a SET TERM changes term inside emit
            emit(pos);
            pos += length;
            start = pos;
            startLine = line;
            continue;
        }
        if (isWordChar(s[pos])) {
            std::size_t end = pos;
            while (end < s.size() && isWordChar(s[end]))
                ++end;
            if (!body.headChecked())
                body.checkHead(s.substr(start, std::min(s.size(), pos + 200) - start));
            body.word(s.substr(pos, end - pos));
            pos = end;
            continue;
        }
        ++pos;
    }
    emit(s.size());
    if (scriptEnd) {
        const std::string rest = s.substr(start);
        const std::size_t real = skipBlanksAndComments(rest, 0);
        if (real < rest.size()) {
            scriptEnd->unterminatedLine = startLine + lineEnds(rest, 0, real);
            scriptEnd->unterminatedText = std::string(TrimWhiteSpace(rest));
        }
        scriptEnd->terminator = term; // after the last piece, which may be a SET TERM itself
    }
    return items;
}

} // namespace rv
