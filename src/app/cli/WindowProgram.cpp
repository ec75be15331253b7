#include "app/cli/WindowProgram.h"

#include "app/wizard/ExitStatus.h"
#include "support/ResourceStrings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rv {

int StartWindowProgram(char** argv, const std::string& programDir)
{
    // The program is not looked at before: execv itself says whether it is there and may run.
    ::setenv(kProgramDirVariable, programDir.c_str(), 1);
    std::string tried;
    for (const std::string& program : {programDir + "/rvimport-window", std::string(RV_WINDOW_PROGRAM)}) {
        ::execv(program.c_str(), argv);
        tried += (tried.empty() ? "" : "; ") + program + ": " + std::strerror(errno);
    }
    std::fprintf(stderr, "%s\n", str::Format(str::WindowProgramMissing, tried).c_str());
    return kExitUsage;
}

} // namespace rv
