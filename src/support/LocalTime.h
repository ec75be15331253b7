#pragma once
#include <chrono>
#include <ctime>
#include <string>

namespace rv {

// A point in time as the local clock shows it, in a strftime format.
inline std::string FormatLocalTime(const char* format, std::time_t t = std::time(nullptr))
{
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[64];
    return std::strftime(buf, sizeof buf, format, &tm) ? std::string(buf) : std::string();
}

// Seconds on the steady clock since `start`: how long a step took.
inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace rv
