#include "import/ScriptRunner.h"

#include "db/IBErrors.h"
#include "db/Query.h"
#include "import/ScriptSplitter.h"

#include <strings.h>

namespace rv {

TScriptRunner::TScriptRunner(Connection& connection, Transaction& transaction)
    : connection_(connection), transaction_(transaction)
{
}

void TScriptRunner::Execute(const std::string& script)
{
    int ignoreCount = 0;
    for (const ScriptItem& item : SplitScript(script)) {
        if (ProcessMessages)
            ProcessMessages();
        switch (item.kind) {
        case ScriptItem::Kind::SetTerm:
        case ScriptItem::Kind::Ignored: continue;
        case ScriptItem::Kind::AutoDDL: {
            const bool on = ::strcasecmp(item.arg.c_str(), "ON") == 0;
            commitDefinitions_ = on;
            if (on != transaction_.AutoCommit()) {
                transaction_.Commit(); // the next statement starts the transaction the new way
                transaction_.SetAutoCommit(on);
            }
            continue;
        }
        case ScriptItem::Kind::SqlDialect:
            if (item.number == 1 || item.number == 3)
                connection_.SQLDialect = item.number;
            continue;
        case ScriptItem::Kind::IgnoreExceptCnt: ignoreCount = item.number > 0 ? item.number : 0; continue;
        case ScriptItem::Kind::Commit: transaction_.Commit(); continue;
        case ScriptItem::Kind::Rollback: transaction_.Rollback(); continue;
        case ScriptItem::Kind::Statement: break;
        }
        try {
            ExecSQL(connection_, transaction_, item.text);
            ++executed_;
            // As isql does, a definition is committed at once, so that the statements after it
            // can use what it defined.
            if (item.ddl && commitDefinitions_)
                transaction_.Commit();
        } catch (const EIB_ISCError&) {
            if (ignoreCount <= 0)
                throw;
        }
        if (ignoreCount > 0)
            --ignoreCount;
    }
}

} // namespace rv
