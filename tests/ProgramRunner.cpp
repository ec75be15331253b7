/*
 * Starts programs as child processes, gathers what they print until the output ends, then reaps
 * them and turns the wait status into one number. One way reads through a pipe and calls back
 * between reads; the other reads from a pseudo-terminal and simply blocks. Both point
 * XDG_STATE_HOME at the same temporary folder, which is made on first use and lasts as long as the
 * test process.
 */
#include "ProgramRunner.h"
#include "TestDatabase.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rv::test {

const std::string& TestStateHome()
{
    // Not under the tests' usual prefix, which holds the test login's password as a word.
    static const TempDir home("rvstate");
    return home.path();
}

std::string TestRunLog()
{
    return TestStateHome() + "/ravendix/rvimport.log";
}

ProgramResult RunProgram(const std::vector<std::string>& args,
                         const std::function<void(int, const std::string&)>& during,
                         const std::vector<std::string>& environment)
{
    return RunProgramFile(RV_PROGRAM, args, during, environment);
}

ProgramResult RunProgramFile(const std::string& program, const std::vector<std::string>& args,
                             const std::function<void(int, const std::string&)>& during,
                             const std::vector<std::string>& environment)
{
    // putenv keeps the pointer instead of copying the text, so the string has to outlive the call;
    // built before the fork, it exists in the child until execv replaces the process.
    const std::string stateHome = "XDG_STATE_HOME=" + TestStateHome();
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[1], 1);
        ::dup2(pipeFd[1], 2);
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        ::putenv(const_cast<char*>(stateHome.c_str())); // the run log of the tests, not the user's
        // Applied after the state folder, so a caller's own XDG_STATE_HOME entry wins.
        for (const auto& e : environment)
            ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    ProgramResult result;
    char buffer[4096];
    for (;;) {
        pollfd p{pipeFd[0], POLLIN, 0};
        // The wait is limited to 5 ms so that the callback also runs while the program prints
        // nothing.
        const int ready = ::poll(&p, 1, 5);
        if (ready > 0) {
            const ssize_t n = ::read(pipeFd[0], buffer, sizeof buffer);
            // Read reports the end only when no process holds the write end any more, which is why
            // the parent closed its own copy before the loop. A descendant of the program that
            // keeps its output open keeps this loop going too.
            if (n <= 0)
                break;
            result.output.append(buffer, static_cast<std::size_t>(n));
        }
        if (during)
            during(pid, result.output);
    }
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program killed by SIGKILL (9) gives 137. A status of 127 can also mean that execv failed,
    // as the child then exits with it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

ProgramResult RunProgramOnTerminal(const std::vector<std::string>& args, unsigned short columns)
{
    const std::string stateHome = "XDG_STATE_HOME=" + TestStateHome();
    // Handed to forkpty, so the width is in place before the program starts and asks for it.
    winsize size{};
    size.ws_row = 40;
    size.ws_col = columns;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        return {};
    if (pid == 0) {
        ::putenv(const_cast<char*>(stateHome.c_str()));
        std::vector<char*> argv{const_cast<char*>(RV_PROGRAM)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(RV_PROGRAM, argv.data());
        ::_exit(127);
    }
    ProgramResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // EIO: the program closed the terminal's last handle
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace rv::test
