#include "import/ScriptStep.h"

#include "import/ScriptRunner.h"
#include "support/Errors.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"

#include <fstream>
#include <sstream>

namespace rv {

TScriptStep::TScriptStep(ImportSession& session, RunPort& port) : session_(session), port_(port) {}

void TScriptStep::ExecScript(const std::string& path)
{
    try {
        std::ifstream in(MapPath(path), std::ios::binary);
        if (!in)
            throw EFileError(str::Format(str::ScriptUnreadable, path));
        std::ostringstream text;
        text << in.rdbuf();
        TScriptRunner runner(session_.ibdb, session_.IBOTransaction);
        runner.ProcessMessages = [this] { port_.ProcessEvents(); };
        runner.Execute(text.str());
        session_.IBOTransaction.Commit();
    } catch (...) {
        // What ran before the failing statement stays; the user sees the failure page.
        session_.IBOTransaction.Commit();
        port_.SetState(TImportState::isScriptFailed);
    }
}

} // namespace rv
