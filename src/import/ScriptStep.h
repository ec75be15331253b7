#pragma once
#include "db/ImportSession.h"
#include "support/RunPort.h"

#include <string>

namespace rv {

// The update script of a version ("update.sql"): read, split and run in the data transaction by
// TScriptRunner. What ran before a failing statement stays committed; the failure is the state
// isScriptFailed, and the run goes on with the version's remaining steps.
class TScriptStep {
public:
    TScriptStep(ImportSession& session, RunPort& port);
    void ExecScript(const std::string& path);

private:
    ImportSession& session_;
    RunPort& port_;
};

} // namespace rv
