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
    std::string tried;
    for (const std::string& program : {programDir + "/rvimport-window", std::string(RV_WINDOW_PROGRAM)}) {
        if (::access(program.c_str(), X_OK) != 0)
            continue;
        ::setenv(kProgramDirVariable, programDir.c_str(), 1);
        ::execv(program.c_str(), argv);
        tried = program + ": " + std::strerror(errno);
    }
    std::fprintf(
        stderr, "%s\n",
        str::Format(str::WindowProgramMissing, tried.empty() ? std::string(RV_WINDOW_PROGRAM) : tried).c_str());
    return kExitUsage;
}

} // namespace rv
