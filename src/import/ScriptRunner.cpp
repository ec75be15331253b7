#include "import/ScriptRunner.h"

#include "db/IBErrors.h"
#include "db/Query.h"
#include "import/ScriptSplitter.h"
#include "support/ResourceStrings.h"

#include <strings.h>

namespace rv {

ScriptRunner::ScriptRunner(Connection& connection, Transaction& transaction)
    : connection_(connection), transaction_(transaction)
{
}

void ScriptRunner::commit(int done)
{
    if (BeforeCommit)
        BeforeCommit(done);
    transaction_.Commit();
}

void ScriptRunner::Execute(const std::string& script, int resumeAt)
{
    const std::vector<ScriptItem> items = SplitScript(script);
    int ignoreCount = 0;
    int statements = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ScriptItem& item = items[i];
        const bool replay = static_cast<int>(i) < resumeAt; // done by an earlier run
        done_ = static_cast<int>(i);
        if (!replay && ProcessMessages)
            ProcessMessages();
        if (item.kind != ScriptItem::Kind::Statement) {
            command(item, static_cast<int>(i) + 1, replay, ignoreCount);
            continue;
        }
        ++statements;
        if (!replay)
            statement(item, static_cast<int>(i) + 1, statements, ignoreCount > 0);
        if (ignoreCount > 0)
            --ignoreCount;
    }
    done_ = static_cast<int>(items.size());
}

void ScriptRunner::command(const ScriptItem& item, int next, bool replay, int& ignoreCount)
{
    switch (item.kind) {
    case ScriptItem::Kind::AutoDDL: {
        const bool on = ::strcasecmp(item.arg.c_str(), "ON") == 0;
        commitDefinitions_ = on;
        if (on != commitEachStatement_) {
            if (!replay)
                commit(next); // the next statement starts the transaction the new way
            commitEachStatement_ = on;
        }
        break;
    }
    case ScriptItem::Kind::SqlDialect:
        if (item.number == 1 || item.number == 3)
            connection_.SQLDialect = item.number;
        break;
    case ScriptItem::Kind::IgnoreExceptCnt: ignoreCount = item.number > 0 ? item.number : 0; break;
    case ScriptItem::Kind::Commit:
        if (!replay)
            commit(next);
        break;
    case ScriptItem::Kind::Rollback:
        if (!replay)
            transaction_.Rollback();
        break;
    default: break; // SET TERM and what the script leaves out
    }
}

void ScriptRunner::statement(const ScriptItem& item, int next, int number, bool errorIgnored)
{
    current_ = {number, item.line, item.text};
    // The client library takes the text up to its first NUL: such a statement would run cut short,
    // and never does. It fails as a statement the server rejects.
    if (item.text.find('\0') != std::string::npos)
        throw EScriptError(str::Format(str::NulInStatement, std::to_string(item.line)));
    try {
        ExecSQL(connection_, transaction_, item.text);
        ++executed_;
        // As isql does, a definition is committed at once, so that the statements after it can use
        // what it defined.
        if (commitEachStatement_ || (item.ddl && commitDefinitions_))
            commit(next);
    } catch (const EIB_ISCError&) {
        if (!errorIgnored)
            throw;
    }
}

} // namespace rv
