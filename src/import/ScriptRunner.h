#pragma once
#include "db/Connection.h"
#include "db/Transaction.h"

#include <functional>
#include <string>

namespace rv {

// Executes an update script in the data transaction, statement after statement, with the runner
// commands of the usual isql style: SET TERM, SET AUTODDL (server-side auto-commit of the data
// transaction), SET SQL DIALECT, SET IGNOREEXCEPTCNT and the SET commands that only change the
// output of isql, which are accepted and ignored. COMMIT and ROLLBACK act on the data transaction.
// Definitions are committed as they run (isql's AUTODDL, on until SET AUTODDL OFF), so that a
// script may use a table it has just created.
// The first statement the server rejects ends the script with its error.
class TScriptRunner {
public:
    TScriptRunner(Connection& connection, Transaction& transaction);
    // Called between statements so that the window stays responsive.
    std::function<void()> ProcessMessages;

    void Execute(const std::string& script);
    int StatementsExecuted() const { return executed_; }

private:
    Connection& connection_;
    Transaction& transaction_;
    int executed_ = 0;
    bool commitDefinitions_ = true;
};

} // namespace rv
