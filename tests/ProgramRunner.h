#pragma once
#include <functional>
#include <string>
#include <vector>

namespace rv::test {

// The state folder ($XDG_STATE_HOME) of the programs the tests start, one per test process, and
// the run log they write there.
const std::string& TestStateHome();
std::string TestRunLog();

// The real program, started as an administrator would start it.
struct ProgramResult {
    int status = -1; // exit status, or 128 + signal when killed
    std::string output; // standard output and standard error together
};

// Runs the program with the arguments; when `during` is given it is called every few milliseconds
// with the process id and the output so far, and may signal the process.
ProgramResult RunProgram(const std::vector<std::string>& args,
                         const std::function<void(int pid, const std::string& output)>& during = {},
                         const std::vector<std::string>& environment = {});
// The same for a copy of the program elsewhere, e.g. in an installation's folder.
ProgramResult RunProgramFile(const std::string& program, const std::vector<std::string>& args,
                             const std::function<void(int pid, const std::string& output)>& during = {},
                             const std::vector<std::string>& environment = {});

// The program on a pseudo-terminal of the given width, as a person at a terminal starts it: what
// the terminal was sent, escape sequences and carriage returns included.
ProgramResult RunProgramOnTerminal(const std::vector<std::string>& args, unsigned short columns = 200);

} // namespace rv::test
