#pragma once
// A figure of this process's memory from /proc/self/status, in KiB ("RssAnon", "VmHWM"); -1 when
// the system gives none.
#include <fstream>
#include <string>

namespace rv::bench {

inline long StatusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

} // namespace rv::bench
