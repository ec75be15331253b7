#pragma once
#include <cstddef>
#include <string>

namespace rv {

// The pieces of an update script as isql sees them: blanks, "--" and "/* */" comments, '...'
// strings and "..." quoted names (a doubled quote stays inside), words, and any other character.
// One lexer serves the splitter, the classification of statements and a failure's first line of
// code, so that they agree on what is a comment.
struct ScriptToken {
    enum class Kind {
        Blank,
        LineComment,
        BlockComment,
        String,
        QuotedName,
        Word,
        Other
    };
    Kind kind = Kind::Other;
    std::size_t begin = 0, end = 0; // [begin, end) in the text
    bool unclosed = false; // a string, quoted name or comment that runs to the end of the text

    bool Comment() const { return kind == Kind::LineComment || kind == Kind::BlockComment; }
    // Blanks and comments: what lies between pieces of code.
    bool Filler() const { return kind == Kind::Blank || Comment(); }
    // What can hold no terminator.
    bool Inert() const { return Comment() || kind == Kind::String || kind == Kind::QuotedName; }
};

bool IsScriptWordChar(char c);

// The token that starts at pos (< text.size()). A "--" comment ends before its line break.
ScriptToken ScanScriptToken(const std::string& text, std::size_t pos);

// The first position from pos that is neither blank nor comment (text.size() when there is none).
std::size_t SkipScriptFiller(const std::string& text, std::size_t pos);

// Line breaks (LF, CR LF or a CR alone) in [from, to).
int ScriptLineEnds(const std::string& text, std::size_t from, std::size_t to);

// The line of a statement where its code begins, after any comments, to that line's end: what the
// person looks for in the file.
std::string FirstCodeLine(const std::string& statement);

} // namespace rv
