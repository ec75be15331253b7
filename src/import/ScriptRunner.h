#pragma once
#include "db/Connection.h"
#include "db/Transaction.h"
#include "import/ScriptSplitter.h"
#include "support/Errors.h"

#include <functional>
#include <string>

namespace rv {

// A statement of the script that is refused before it is sent.
class EScriptError : public Exception {
public:
    using Exception::Exception;
};

// Executes an update script in the data transaction, statement after statement, with the runner
// commands of the usual isql style: SET TERM, SET AUTODDL (server-side auto-commit of the data
// transaction), SET SQL DIALECT, SET IGNOREEXCEPTCNT and the SET commands that only change the
// output of isql, which are accepted and ignored. COMMIT and ROLLBACK act on the data transaction.
// Definitions are committed as they run (isql's AUTODDL, on until SET AUTODDL OFF), so that a
// script may use a table it has just created; after SET AUTODDL ON every statement is committed as
// it runs. The first statement the server rejects ends the script with its error.
//
// The runner itself makes every commit (never the engine's auto-commit), so that the caller can
// record in the same transaction how far the script has come (BeforeCommit), and a later run can
// go on from there: Execute with resumeAt skips the items done, applying again only the SET
// commands among them. Items are the splitter's: statements and runner commands.
class ScriptRunner {
public:
    ScriptRunner(Connection& connection, Transaction& transaction);
    // Called between statements so that the window stays responsive.
    std::function<void()> ProcessMessages;
    // Called before each commit of the runner, with the number of items done by then.
    std::function<void(int done)> BeforeCommit;

    void Execute(const std::string& script, int resumeAt = 0);
    int StatementsExecuted() const { return executed_; }
    // Items done: all after a complete run; the position of the failing statement after an error.
    int ItemsDone() const { return done_; }
    // The statement being executed, or the one that failed: its number among the script's
    // statements (from 1), its line in the script and its text.
    struct Statement {
        int number = 0;
        int line = 0;
        std::string text;
    };
    const Statement& Current() const { return current_; }

private:
    void commit(int done);
    // A command of the script (AUTODDL, dialect, COMMIT, ...) at item `next` - 1.
    void command(const ScriptItem& item, int next, bool replay, int& ignoreCount);
    // A statement, the `number`th of the script; a server's error passes on unless ignored.
    void statement(const ScriptItem& item, int next, int number, bool errorIgnored);

    Connection& connection_;
    Transaction& transaction_;
    int executed_ = 0;
    int done_ = 0;
    Statement current_;
    bool commitDefinitions_ = true;
    bool commitEachStatement_ = false; // SET AUTODDL ON
};

} // namespace rv
