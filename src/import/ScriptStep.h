#pragma once
#include "db/ImportSession.h"
#include "support/RunPort.h"

#include <exception>
#include <string>

namespace rv {

class ScriptRunner;

// The update script of a version ("update.sql"): read, split and run in the data transaction by
// ScriptRunner. What ran before a failing statement stays committed; the failure is the state
// isScriptFailed, and the run goes on with the version's remaining steps.
class ScriptStep {
public:
    ScriptStep(ImportSession& session, RunPort& port);
    void ExecScript(const std::string& path);

private:
    // The failing statement (number, line, first line) and the server's message.
    static bool waitedOnOwnGuard(const std::string& statement, const std::exception_ptr& error);
    static std::string failureCause(const std::string& path, const ScriptRunner& runner,
                                    const std::exception_ptr& error, bool running);

    ImportSession& session_;
    RunPort& port_;
};

} // namespace rv
