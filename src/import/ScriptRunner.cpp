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
        const int next = static_cast<int>(i) + 1;
        const bool replay = static_cast<int>(i) < resumeAt; // done by an earlier run
        done_ = static_cast<int>(i);
        if (!replay && ProcessMessages)
            ProcessMessages();
        switch (item.kind) {
        case ScriptItem::Kind::SetTerm:
        case ScriptItem::Kind::Ignored: continue;
        case ScriptItem::Kind::AutoDDL: {
            const bool on = ::strcasecmp(item.arg.c_str(), "ON") == 0;
            commitDefinitions_ = on;
            if (on != commitEachStatement_) {
                if (!replay)
                    commit(next); // the next statement starts the transaction the new way
                commitEachStatement_ = on;
            }
            continue;
        }
        case ScriptItem::Kind::SqlDialect:
            if (item.number == 1 || item.number == 3)
                connection_.SQLDialect = item.number;
            continue;
        case ScriptItem::Kind::IgnoreExceptCnt: ignoreCount = item.number > 0 ? item.number : 0; continue;
        case ScriptItem::Kind::Commit:
            if (!replay)
                commit(next);
            continue;
        case ScriptItem::Kind::Rollback:
            if (!replay)
                transaction_.Rollback();
            continue;
        case ScriptItem::Kind::Statement: break;
        }
        ++statements;
        if (!replay) {
            current_ = {statements, item.line, item.text};
            // The client library takes the text up to its first NUL: such a statement would run
            // cut short, and never does. It fails as a statement the server rejects.
            if (item.text.find('\0') != std::string::npos)
                throw EScriptError(str::Format(str::NulInStatement, std::to_string(item.line)));
            try {
                ExecSQL(connection_, transaction_, item.text);
                ++executed_;
                // As isql does, a definition is committed at once, so that the statements after
                // it can use what it defined.
                if (commitEachStatement_ || (item.ddl && commitDefinitions_))
                    commit(next);
            } catch (const EIB_ISCError&) {
                if (ignoreCount <= 0)
                    throw;
            }
        }
        if (ignoreCount > 0)
            --ignoreCount;
    }
    done_ = static_cast<int>(items.size());
}

} // namespace rv
