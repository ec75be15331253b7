#include "import/ScriptStep.h"

#include "db/IBErrors.h"
#include "db/ImportLog.h"
#include "import/ScriptLexer.h"
#include "import/ScriptRunner.h"
#include "support/Errors.h"
#include "support/Latin1.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"
#include "support/Text.h"
#include "support/TextDecoding.h"

#include <algorithm>
#include <optional>

namespace rv {

namespace {

// The script's text as Latin-1 bytes: a UTF-8 or UTF-16 file (with its byte-order mark) converted.
std::string readScript(const std::string& path)
{
    if (!FileExists(path))
        throw EFileError(str::Format(str::ScriptUnreadable, path));
    return DecodeTextFile(ReadFileBytes(MapPath(path)), path, TextTarget::Latin1);
}

// A NUL byte shown as \0: a message is C text, and the byte would end it there.
std::string visibleNul(std::string text)
{
    for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 2))
        text.replace(at, 1, "\\0");
    return text;
}

// FNV-1a, 64 bits: tells a script from the one whose position was recorded.
uint64_t textHash(const std::string& text)
{
    uint64_t h = 14695981039346656037ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// Where the script of a version stands, as the import log keeps it: items done, and the hash of the
// text they belong to.
class ScriptPosition {
public:
    ScriptPosition(ImportSession& session, int32_t version, const std::string& text)
        : ScriptPosition(session, version, textHash(text))
    {
    }
    // Items done by earlier runs of the same text; 0 for a script not run before or changed since.
    int32_t Done(Connection& connection) const
    {
        ImportLog committed(connection);
        if (committed.Get(version_, importlog::kScriptHashLow) != low_
            || committed.Get(version_, importlog::kScriptHashHigh) != high_)
            return 0;
        return committed.Get(version_, importlog::kScriptPosition);
    }
    // Written in the data transaction, so that it commits with the items it counts.
    void Record(int done)
    {
        log_.Set(version_, importlog::kScriptPosition, done);
        log_.Set(version_, importlog::kScriptHashLow, low_);
        log_.Set(version_, importlog::kScriptHashHigh, high_);
    }

private:
    ScriptPosition(ImportSession& session, int32_t version, uint64_t hash)
        : log_(session.Database(), &session.DataTransaction()), version_(version),
          low_(static_cast<int32_t>(static_cast<uint32_t>(hash))),
          high_(static_cast<int32_t>(static_cast<uint32_t>(hash >> 32)))
    {
    }

    ImportLog log_;
    int32_t version_, low_, high_;
};

} // namespace

ScriptStep::ScriptStep(ImportSession& session, RunPort& port) : session_(session), port_(port)
{
}

void ScriptStep::ExecScript(const std::string& path)
{
    std::optional<ScriptPosition> position;
    ScriptRunner runner(session_.Database(), session_.DataTransaction());
    bool running = false;
    auto logStatements = [&](const char* result) {
        port_.Log(str::Format(str::LogScript, ShownPath(MapPath(path)), std::to_string(runner.StatementsExecuted()),
                              std::to_string(runner.ItemsDone())));
        port_.Report(
            ScriptEnded{session_.CurDataVersion(), ShownPath(MapPath(path)), runner.StatementsExecuted(), result});
    };
    try {
        const std::string text = readScript(path);
        position.emplace(session_, session_.CurDataVersion(), text);
        const int resumeAt = position->Done(session_.Database());
        runner.ProcessMessages = [this] { port_.ProcessEvents(); };
        runner.BeforeCommit = [&](int done) { position->Record(done); };
        running = true;
        runner.Execute(text, resumeAt);
        position->Record(runner.ItemsDone());
        session_.DataTransaction().Commit();
        logStatements("ran");
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // What ran before the failing (or cancelled) statement stays; the position stays at that
        // statement, where the next run starts again.
        if (port_.Stopped(error))
            session_.Database().ClearCancel(); // a cancel raised after the statement must not fail the commit
        try {
            if (running)
                position->Record(runner.ItemsDone());
            session_.DataTransaction().Commit();
        } catch (...) {
            // The connection is gone with the statement: nothing more can be kept, and the cause
            // is the statement's error, not this one.
            if (!IsConnectionLost(error))
                throw;
        }
        logStatements(port_.Stopped(error) ? "cancelled" : "failed");
        if (port_.Stopped(error)) {
            if (port_.State() == TImportState::isImporting)
                port_.SetState(TImportState::isCancelled);
            return;
        }
        port_.SetCause(failureCause(path, runner, error, running));
        port_.SetState(TImportState::isScriptFailed);
    }
}

// A statement that touches the import log meets the run's own guard there (its rows under version 0,
// held for the whole run by another transaction of this run): it waits its lock time-out and fails
// as a conflict, though nobody else holds anything.
bool ScriptStep::waitedOnOwnGuard(const std::string& statement, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EIB_ISCError& e) {
        const bool conflict = e.Has(isc::lock_conflict) || e.Has(isc::deadlock) || e.Has(isc::update_conflict);
        return conflict && UpperAscii(statement).find("IMPORT_LOG") != std::string::npos;
    } catch (...) {
        return false;
    }
}

std::string ScriptStep::failureCause(const std::string& path, const ScriptRunner& runner,
                                     const std::exception_ptr& error, bool running)
{
    const std::string shown = ShownPath(MapPath(path)); // the name on disk, in the package folder
    if (!running || runner.Current().number == 0)
        return shown + ": " + ErrorText(error); // the file itself could not be read
    const ScriptRunner::Statement& s = runner.Current();
    const std::string firstLine = Latin1ToUtf8(visibleNul(FirstCodeLine(s.text)));
    std::string cause = str::Format(str::ScriptFailedAt, shown, std::to_string(s.number), std::to_string(s.line),
                                    firstLine, ErrorText(error));
    if (waitedOnOwnGuard(s.text, error))
        cause += "\n" + std::string(str::ScriptWaitedOnOwnGuard);
    return IsConnectionLost(error) ? std::string(str::ConnectionLost) + ": " + cause : cause;
}

} // namespace rv
