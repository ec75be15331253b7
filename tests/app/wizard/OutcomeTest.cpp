// One RunOutcome makes the exit status, the run log's end line and the JSON object: they cannot
// disagree, whatever a run came to.
#include "JsonOutput.h"
#include "app/cli/ConsoleRun.h"
#include "app/wizard/Outcome.h"
#include "support/ResourceStrings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rv {
namespace {

using namespace test;

// Builds five run results by hand, sends each through ExitStatus, LogEndLine and WriteOutcome, and
// compares all three with one table row. The JSON is parsed back and checked field by field
// against the same RunOutcome, so a value changed or dropped on the way shows up.
TEST(Outcome, TheExitStatusTheLogsEndAndTheJsonComeFromOneValue)
{
    RunOutcome finished;
    finished.state = TImportState::isFinished;
    finished.versionsApplied = {81, 82};
    finished.files = {{"/p/DV81/HERST.TXT", 81, 10000, 1.5}, {"/p/DV82/HERST.TXT", 82, 250, 0.25}};
    finished.backupFile = "/sicherung/rv-81.fbk";
    RunOutcome failed;
    failed.state = TImportState::isGroupFailed;
    failed.cause = "Zeile 3: Feld HERST_ID";
    failed.files = {{"/p/DV81/HERST.TXT", 81, 2, 0.01}};
    RunOutcome cancelled;
    cancelled.state = TImportState::isCancelled;
    cancelled.versionsApplied = {81};
    RunOutcome guardHeld;
    // The start outcome decides here: the state is still isIntro, yet the status must be 13.
    guardHeld.start = StartOutcome::RunGuardHeld;
    guardHeld.state = TImportState::isIntro;
    guardHeld.cause = "Ein anderer Lauf arbeitet seit 03:00 auf der Datenbank";
    RunOutcome backupFailed;
    backupFailed.state = TImportState::isFailed;
    // No cause is set, so this row also covers a failed run whose JSON cause is null.
    backupFailed.backupFailed = true;
    backupFailed.warnings = {"Die Verbindung ist nicht verschlüsselt"};

    // Status and state name are written out by hand rather than computed, so an error in
    // ExitStatus cannot confirm itself. The rows hold references: the outcomes above must outlive
    // the loop.
    const struct {
        const char* name;
        const RunOutcome& outcome;
        int status;
        const char* state;
    } cases[] = {
        {"finished", finished, 0, "isFinished"},        {"failed", failed, 11, "isGroupFailed"},
        {"cancelled", cancelled, 9, "isCancelled"},     {"guard held", guardHeld, 13, "isIntro"},
        {"backup failed", backupFailed, 5, "isFailed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Computed once and handed to both writers below, as they take the status instead of
        // deriving it.
        const int status = ExitStatus(c.outcome);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(LogEndLine(c.outcome, status),
                  str::Format(str::LogFinalState, c.state) + str::Format(str::LogExitStatus, std::to_string(c.status)));
        JsonWriter j;
        j.BeginObject();
        WriteOutcome(j, c.outcome, status);
        j.EndObject();
        const QJsonObject json = JsonOf(j.Text());
        // A missing key reads as 0, which is just the status expected of the finished run, so an
        // empty object has to stop the test here.
        ASSERT_FALSE(json.isEmpty()) << j.Text();
        EXPECT_EQ(json["status"].toInt(), c.status);
        EXPECT_EQ(json["state"].toString().toStdString(), c.state);
        // A missing key is undefined, not null: without a cause the key must still be written.
        EXPECT_EQ(json["cause"].isNull(), c.outcome.cause.empty());
        if (!c.outcome.cause.empty())
            EXPECT_EQ(json["cause"].toString().toStdString(), c.outcome.cause);
        const QJsonArray applied = json["applied"].toArray();
        // Fatal on a mismatch, because the loop indexes the vector by the JSON array's size.
        ASSERT_EQ(applied.size(), static_cast<qsizetype>(c.outcome.versionsApplied.size()));
        for (qsizetype i = 0; i < applied.size(); ++i)
            EXPECT_EQ(applied[i].toInt(), c.outcome.versionsApplied[static_cast<std::size_t>(i)]);
        const QJsonArray files = json["files"].toArray();
        ASSERT_EQ(files.size(), static_cast<qsizetype>(c.outcome.files.size()));
        for (qsizetype i = 0; i < files.size(); ++i) {
            const LoadedFile& file = c.outcome.files[static_cast<std::size_t>(i)];
            const QJsonObject f = files[i].toObject();
            EXPECT_EQ(f["file"].toString().toStdString(), file.file);
            EXPECT_EQ(f["version"].toInt(), file.version);
            EXPECT_EQ(f["lines"].toInteger(), file.lines);
            // The sample seconds have at most two decimals, so printing milliseconds loses nothing
            // and the tight comparison holds.
            EXPECT_DOUBLE_EQ(f["seconds"].toDouble(), file.seconds);
        }
        EXPECT_EQ(json["warnings"].toArray().size(), static_cast<qsizetype>(c.outcome.warnings.size()));
        EXPECT_EQ(json["backup"].isNull(), c.outcome.backupFile.empty());
    }
}

// Every number the writer prints is JSON, however large: durations in milliseconds, what does not
// fit a fixed point with its exponent, and what is no number as null.
TEST(Outcome, EveryNumberOfTheJsonIsOne)
{
    // The values sit on both sides of 1e15, where the tolerance below changes from half a
    // millisecond to a relative one: 0.0004 may come back as 0, 1e15 may be off by about 1.
    for (const double value : {0.0, 1.5, 0.0004, 3001.04, -2.25, 9.99e14, 1e15, 1e61, -1e300, 1.7976931348623157e308,
                               std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(value);
        JsonWriter j;
        j.BeginObject();
        j.Key("n").Number(value);
        j.EndObject();
        const QJsonObject json = JsonOf(j.Text());
        // Without this check a missing key would read as 0 and pass for 0.0 and 0.0004.
        ASSERT_TRUE(json.contains("n")) << j.Text();
        if (!std::isfinite(value))
            EXPECT_TRUE(json["n"].isNull()) << j.Text();
        else
            EXPECT_NEAR(json["n"].toDouble(), value, std::fabs(value) < 1e15 ? 0.0005 : std::fabs(value) * 1e-15)
                << j.Text();
    }
}

} // namespace
} // namespace rv
