#pragma once
#include <string>

namespace rv {

// The environment variable through which rvimport hands its own folder to the window program.
inline constexpr const char* kProgramDirVariable = "RVIMPORT_PROGRAM_DIR";

// Replaces this process by the window program with the same arguments: the one beside this program
// (a build, a demo folder), else the installed one. Returns only when there is none or it cannot be
// started: the message is printed and the status returned.
int StartWindowProgram(char** argv, const std::string& programDir);

} // namespace rv
