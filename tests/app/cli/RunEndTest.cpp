// How a run's end is told: who or what ended it, who ran it, and what a script waited for.
#include "ProgramRunner.h"
#include "UnattendedSetup.h"

#include "app/wizard/Outcome.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <csignal>

namespace rv {
namespace {

using namespace test;

// A cancel by a signal is no person's: the final text and the log's end say which signal; a window
// closed before Finish is logged as what it is, not as an error.
TEST(RunEnd, TheEndSaysWhatEndedIt)
{
    RunOutcome cancelled;
    cancelled.state = TImportState::isCancelled;
    EXPECT_NE(FinalTextOf(cancelled, "").find("durch den Benutzer abgebrochen"), std::string::npos);
    cancelled.signal = SIGTERM;
    EXPECT_NE(FinalTextOf(cancelled, "").find("Abbruch durch das Signal SIGTERM"), std::string::npos);
    EXPECT_NE(LogEndLine(cancelled, 9).find("Abbruch durch das Signal SIGTERM"), std::string::npos);
    RunOutcome closed;
    closed.state = TImportState::isIntro;
    EXPECT_NE(LogEndLine(closed, std::nullopt).find("vor dem Start des Updates geschlossen"), std::string::npos);
    EXPECT_EQ(LogEndLine(closed, 3), "Ende: isIntro (Exit-Status 3)"); // a console mode's refusal

    Unattended u(TestPackage::Manufacturers(200000));
    bool sent = false;
    const auto r = RunProgram(u.args(), [&](int pid, const std::string& out) {
        if (!sent && out.find("Import der Version 90") != std::string::npos) {
            ::kill(pid, SIGTERM);
            sent = true;
        }
    });
    EXPECT_EQ(r.status, 9) << r.output;
    EXPECT_NE(r.output.find("Abbruch durch das Signal SIGTERM"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("durch den Benutzer"), std::string::npos) << r.output;
    const std::string log = ReadFile(TestRunLog());
    EXPECT_NE(
        log.find("Ende: isCancelled (Exit-Status 9); Abbruch durch das Signal SIGTERM", log.rfind(" gestartet (")),
        std::string::npos);
}

// Without $USER the log names the user by the system's name for the user id.
TEST(RunEnd, TheUserIsNamedWithoutUSER)
{
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    Unattended u(TestPackage::Example());
    std::vector<std::string> check = u.checkArgs();
    const auto r = RunProgram(check, {}, {"USER="});
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string log = ReadFile(TestRunLog());
    EXPECT_NE(log.find(std::string("Benutzer ") + me->pw_name, log.rfind(" gestartet (")), std::string::npos) << log;
}

// An update.sql that changes the import log waits on the run's own guard there, and the cause says so.
TEST(RunEnd, AScriptThatWaitsOnTheRunsOwnGuardIsToldSo)
{
    auto package = TestPackage::Example();
    package->write("DV83/update.sql", "UPDATE IMPORT_LOG SET RECORDS_WRITE = RECORDS_WRITE;\n");
    Unattended u(std::move(package), false, 80, "[Database]\nLockTimeout=2\n");
    const auto r = u.run();
    EXPECT_EQ(r.status, 12) << r.output;
    EXPECT_NE(r.output.find("Laufsperre dieses Laufs selbst"), std::string::npos) << r.output;
}

} // namespace
} // namespace rv
