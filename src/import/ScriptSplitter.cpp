/*
 * Cuts a script into items in a single pass over its tokens. SplitScript steps over strings,
 * comments and blanks, looks for the terminator at the other tokens, and hands the text before it
 * to classify, which reads the first words to tell runner commands from server statements.
 * BodyTracker is fed the words in between and holds back a ";" that lies inside a procedural body.
 * A SET TERM item changes the terminator as soon as it is cut, so the text after it is split by
 * the new one.
 */
#include "import/ScriptSplitter.h"

#include "import/ScriptLexer.h"
#include "support/WholeNumber.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace rv {

namespace {

bool equalsWord(const std::string& a, const char* b)
{
    return ::strcasecmp(a.c_str(), b) == 0;
}

// Words of the statement's real text, upper-cased, outside strings and comments (the first few).
std::vector<std::string> leadingWords(const std::string& s, std::size_t count)
{
    std::vector<std::string> words;
    std::size_t pos = SkipScriptFiller(s, 0);
    while (pos < s.size() && words.size() < count) {
        const ScriptToken t = ScanScriptToken(s, pos);
        // The first token that is not a word ends the list, so callers can get fewer words than
        // they asked for and must check the size.
        if (t.kind != ScriptToken::Kind::Word)
            break;
        std::string w = s.substr(t.begin, t.end - t.begin);
        for (char& c : w)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        words.push_back(std::move(w));
        pos = SkipScriptFiller(s, t.end);
    }
    return words;
}

// Text after the keyword(s) of a SET command.
std::string argumentAfter(const std::string& text, std::size_t words)
{
    std::size_t pos = SkipScriptFiller(text, 0);
    for (std::size_t i = 0; i < words && pos < text.size(); ++i) {
        const ScriptToken t = ScanScriptToken(text, pos);
        // A token that is not a word leaves pos where it is, so nothing of the argument is lost:
        // "SET TERM ^" with words = 2 gives "^".
        pos = SkipScriptFiller(text, t.kind == ScriptToken::Kind::Word ? t.end : pos);
    }
    return std::string(TrimWhiteSpace(text.substr(pos)));
}

ScriptItem classify(const std::string& text, int line)
{
    ScriptItem item;
    item.text = text;
    item.line = line;
    // Three words are read so that the size tests can tell COMMIT and COMMIT WORK from longer
    // forms: COMMIT RETAIN gives two words, the second is not WORK, and the item stays a
    // Statement.
    const auto w = leadingWords(text, 3);
    if (w.size() == 1 && (w[0] == "COMMIT" || w[0] == "ROLLBACK"))
        item.kind = w[0] == "COMMIT" ? ScriptItem::Kind::Commit : ScriptItem::Kind::Rollback;
    else if (w.size() == 2 && (w[0] == "COMMIT" || w[0] == "ROLLBACK") && w[1] == "WORK")
        item.kind = w[0] == "COMMIT" ? ScriptItem::Kind::Commit : ScriptItem::Kind::Rollback;
    // This has to come before the early return below, which is taken by every statement that is
    // not a SET command.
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
        // An argument that is not a number gives 0, while arg keeps the text as written.
        item.number = TryStrToInt(item.arg, n) ? n : 0;
    } else if (k == "IGNOREEXCEPTCNT") {
        item.kind = ScriptItem::Kind::IgnoreExceptCnt;
        item.arg = argumentAfter(text, 2);
        item.number = TryStrToInt(item.arg, n) ? n : 0;
    } else if (k == "BLOBDISPLAY" || k == "COUNT" || k == "ECHO" || k == "LIST" || k == "NAMES" || k == "PLAN"
               || k == "STATS" || k == "TIME") {
        // A SET command that matches no branch keeps Kind::Statement, for example SET GENERATOR G
        // TO 5.
        item.kind = ScriptItem::Kind::Ignored;
    }
    return item;
}

// Looks at the word that names the kind of object: index 3 after CREATE OR ALTER, index 1 after a
// plain CREATE, ALTER or RECREATE. Words past the end read as empty, so a short list such as
// {"ALTER"} gives false instead of an index out of range.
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
    // Has to run before the first word() of a statement, because word() ignores its input until
    // body_ is set. Four words are needed to reach the object kind in CREATE OR ALTER PROCEDURE.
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
            // CASE is closed by END just as BEGIN is, so it must be counted or its END would close
            // the block too early. A CASE before the first BEGIN is not counted, and its END is
            // ignored because depth_ is still 0.
            ++depth_;
        } else if (seenAs_ && equalsWord(word, "END") && depth_ > 0) {
            --depth_;
        }
    }
    // In "CREATE PROCEDURE P AS DECLARE X INT; BEGIN X = 1; END;" the first ";" is inside because
    // no BEGIN was seen, the second because depth_ is 1, and the third ends the statement with
    // depth_ back at 0. ALTER TRIGGER T INACTIVE has no AS, so its ";" ends it at once.
    bool insideBody() const { return body_ && seenAs_ && (depth_ > 0 || !seenBegin_); }

private:
    bool headChecked_ = false, body_ = false, seenAs_ = false, seenBegin_ = false;
    int depth_ = 0;
};

} // namespace

std::vector<ScriptItem> SplitScript(const std::string& s)
{
    return SplitScript(s, nullptr);
}

namespace {

// What the script leaves at its end: the text after its last terminator, and the terminator then.
void describeEnd(const std::string& rest, int restLine, const std::string& term, ScriptEnd& end)
{
    // A rest of only blanks and comments does not count as an unterminated statement and leaves
    // those fields as they were.
    const std::size_t real = SkipScriptFiller(rest, 0);
    if (real < rest.size()) {
        end.unterminatedLine = restLine + ScriptLineEnds(rest, 0, real);
        end.unterminatedText = std::string(TrimWhiteSpace(rest));
    }
    end.terminator = term; // after the last piece, which may be a SET TERM itself
}

} // namespace

std::vector<ScriptItem> SplitScript(const std::string& s, ScriptEnd* scriptEnd)
{
    std::vector<ScriptItem> items;
    std::string term = ";";
    std::size_t start = 0;
    int line = 1, startLine = 1;
    BodyTracker body; // of the current statement, while the terminator is ";"

    // Turns the text from start up to end, without the terminator, into an item. It does not move
    // start: the loop does that once it has stepped over the terminator.
    auto emit = [&](std::size_t end) {
        const std::string raw = s.substr(start, end - start);
        const std::size_t real = SkipScriptFiller(raw, 0);
        if (real < raw.size()) {
            const int itemLine = startLine + ScriptLineEnds(raw, 0, real);
            ScriptItem item = classify(std::string(TrimWhiteSpace(raw)), itemLine);
            // An empty argument must not become the terminator: it would match at every position
            // with length 0, and the loop would never advance.
            if (item.kind == ScriptItem::Kind::SetTerm && !item.arg.empty())
                term = item.arg;
            items.push_back(std::move(item));
        }
        body.reset();
    };

    std::size_t pos = 0;
    while (pos < s.size()) {
        const ScriptToken t = ScanScriptToken(s, pos);
        if (t.Inert() || t.kind == ScriptToken::Kind::Blank) {
            // Recorded before line is advanced below, so openLine is the line where the token
            // opens and not the last line of the script.
            if (t.unclosed && scriptEnd) {
                scriptEnd->openLine = line;
                scriptEnd->opener = t.kind == ScriptToken::Kind::BlockComment ? "/*" : std::string(1, s[pos]);
                scriptEnd->openText = s.substr(pos);
            }
            line += ScriptLineEnds(s, t.begin, t.end);
            pos = t.end;
            continue;
        }
        // Strings and comments were passed over above, so a terminator inside them is not seen
        // here. The body check applies to ";" only; under another terminator the first match cuts,
        // whatever BEGIN and END say.
        if (s.compare(pos, term.size(), term) == 0 && !(term == ";" && body.insideBody())) {
            const std::size_t length = term.size(); // a SET TERM changes term inside emit
            emit(pos);
            line += ScriptLineEnds(s, pos, pos + length);
            pos += length;
            start = pos;
            startLine = line;
            continue;
        }
        if (t.kind == ScriptToken::Kind::Word) {
            // Happens at the first word of each statement, since emit resets the tracker. The
            // excerpt ends at most 200 characters after the start of that word, which saves
            // copying a long statement whole.
            if (!body.headChecked())
                body.checkHead(s.substr(start, std::min(s.size(), pos + 200) - start));
            body.word(s.substr(t.begin, t.end - t.begin));
        }
        pos = t.end;
    }
    // Keeps a last statement without a terminator. start still points at that piece afterwards, so
    // describeEnd gets the same text, while term already includes a change made by it.
    emit(s.size());
    if (scriptEnd)
        describeEnd(s.substr(start), startLine, term, *scriptEnd);
    return items;
}

} // namespace rv
