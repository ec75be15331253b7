#pragma once
#include <string>
#include <vector>

namespace rv {

// One piece of an update script: a statement for the server or a command to the runner.
struct ScriptItem {
    enum class Kind {
        Statement,
        SetTerm,
        AutoDDL,
        SqlDialect,
        IgnoreExceptCnt,
        Ignored,
        Commit,
        Rollback
    };
    Kind kind = Kind::Statement;
    std::string text; // the statement as written, without terminator and surrounding blanks
    std::string arg; // SET TERM: the new terminator; SET AUTODDL: ON/OFF as written
    int number = 0; // SET SQL DIALECT, SET IGNOREEXCEPTCNT
    int line = 0; // line of the statement's first character, from 1
    bool ddl = false; // a definition statement (CREATE, ALTER, DROP, RECREATE, DECLARE, GRANT, ...)
    bool operator==(const ScriptItem&) const = default;
};

// Cuts a script written in the usual isql style into statements and runner commands.
// The terminator is ";" at the start and may be changed by SET TERM (several characters allowed).
// Strings ('', with '' inside), quoted identifiers ("") and comments (--, /* */) are never cut.
// While the terminator is ";", procedure, trigger, function and EXECUTE BLOCK bodies are kept
// whole. Pieces that hold only blanks and comments are dropped; an unterminated last statement
// is kept. SET TERM is recognised only at the start of a statement, after any comments.
std::vector<ScriptItem> SplitScript(const std::string& script);

// What a script leaves open at its end, for the check of a package.
struct ScriptEnd {
    int openLine = 0; // a text, quoted name or comment that is never closed starts here
    std::string opener; // what opened it: ', " or /*
    std::string openText; // from the opener to the end of the script
    int unterminatedLine = 0; // the last statement has no terminator; its first line
    std::string unterminatedText; // that statement
    std::string terminator; // the terminator in force at the end
};
std::vector<ScriptItem> SplitScript(const std::string& script, ScriptEnd* end);

} // namespace rv
