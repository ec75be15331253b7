#pragma once
#include <chrono>
#include <cstdio>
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

// A point in time in RFC 3339 with the local offset ("2026-12-15T03:00:04+01:00"), with milliseconds
// when asked: a branch in another zone and a night when the clocks change read it without doubt.
inline std::string Rfc3339(std::chrono::system_clock::time_point when = std::chrono::system_clock::now(),
                           bool milliseconds = false)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char stamp[32], zone[8];
    if (!std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm) || !std::strftime(zone, sizeof zone, "%z", &tm))
        return {};
    std::string text = stamp;
    if (milliseconds) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(ms < 0 ? ms + 1000 : ms));
        text += fraction;
    }
    const std::string offset = zone; // +hhmm
    return text + (offset.size() == 5 ? offset.substr(0, 3) + ":" + offset.substr(3) : std::string("Z"));
}

// Seconds on the steady clock since `start`: how long a step took.
inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace rv
