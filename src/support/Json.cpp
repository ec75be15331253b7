/*
 * Builds JSON text by appending to one string, with commas placed automatically. A stack holds one
 * flag per open object or array, telling whether its next entry is the first; each value consults
 * it before writing itself. The caller must pair every Begin with its End and follow each key with
 * one value.
 */
#include "support/Json.h"

#include "support/Text.h"
#include "support/TextDecoding.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace rv {

void JsonWriter::separate()
{
    // The value after a key belongs to the same entry, so it takes no comma and leaves the flag
    // alone.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back())
            text_ += ',';
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::open(char bracket)
{
    separate();
    text_ += bracket;
    // Pushed only after separate(), which has to update the parent's flag, not the new level's.
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::close(char bracket)
{
    text_ += bracket;
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginObject()
{
    return open('{');
}
JsonWriter& JsonWriter::EndObject()
{
    return close('}');
}
JsonWriter& JsonWriter::BeginArray()
{
    return open('[');
}
JsonWriter& JsonWriter::EndArray()
{
    return close(']');
}

JsonWriter& JsonWriter::Key(std::string_view key)
{
    String(key);
    text_ += ':';
    // Set after String(), whose own separate() would otherwise use it up. Key "a", integer 1, key
    // "b", true gives "a":1,"b":true.
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view value)
{
    separate();
    text_ += '"';
    for (std::size_t i = 0; i < value.size();) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        char32_t code = 0;
        std::size_t next = i;
        if (c >= 0x80 && !NextUtf8(value, next, code)) {
            // Not UTF-8 (a Latin-1 byte of a package): the character it stands for in Latin-1.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            text_ += escaped;
            ++i;
            continue;
        }
        if (c >= 0x80) {
            text_.append(value.substr(i, next - i));
            i = next;
            continue;
        }
        switch (c) {
        case '"': text_ += "\\\""; break;
        case '\\': text_ += "\\\\"; break;
        case '\n': text_ += "\\n"; break;
        case '\r': text_ += "\\r"; break;
        case '\t': text_ += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                text_ += escaped;
            } else {
                text_ += static_cast<char>(c);
            }
        }
        ++i;
    }
    text_ += '"';
    return *this;
}

JsonWriter& JsonWriter::Number(int64_t value)
{
    separate();
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Number(double value)
{
    separate();
    if (!std::isfinite(value)) {
        // JSON has no notation for NaN or infinity.
        text_ += "null";
    } else if (std::fabs(value) < 1e15) {
        text_ += FixedPoint(value, 3); // durations: milliseconds, the same digits in every locale
    } else {
        // Too many digits for a fixed point: the shortest form that reads back the same, which
        // JSON takes with its exponent ("1e+61").
        char buffer[32];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
        // to_chars writes no terminating zero, so r.ptr marks the end.
        text_.append(buffer, r.ptr);
    }
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    separate();
    text_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    separate();
    text_ += "null";
    return *this;
}

JsonWriter& JsonWriter::StringOrNull(std::string_view value)
{
    // Both branches call separate() themselves; calling it here too would add a second comma.
    return value.empty() ? Null() : String(value);
}

} // namespace rv
