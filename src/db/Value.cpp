/*
 * Converts a Value to an integer, a string or a double, whatever its kind. Each method switches on
 * kind and reads only the matching member: i for both integer kinds, d for doubles, s for text.
 * Null gives 0 or an empty string without an error, so a caller who must tell them apart has to
 * look at kind.
 */
#include "db/Value.h"

#include "support/ResourceStrings.h"

#include "support/WholeNumber.h"
#include "support/Errors.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace rv {

int32_t Value::asInteger() const
{
    switch (kind) {
    case Kind::Null: return 0;
    case Kind::Int:
    case Kind::Int64:
        if (i > INT32_MAX || i < INT32_MIN)
            throw EConvertError(str::Format(str::ValueOutOfIntegerRange, std::to_string(i)));
        return static_cast<int32_t>(i);
    case Kind::Double:
        // Written as a negation so that NaN, which fails every comparison, is refused too.
        if (!(d <= INT32_MAX && d >= INT32_MIN))
            throw EConvertError(str::NoValueInIntegerRange);
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
        return static_cast<int32_t>(std::lround(d));
    case Kind::Text: return StrToInt(s);
    }
    return 0;
}

std::string Value::asString() const
{
    switch (kind) {
    case Kind::Null: return {};
    case Kind::Int:
    case Kind::Int64: return std::to_string(i);
    case Kind::Double: {
        char buf[64];
        // Fifteen significant digits print 0.1 as 0.1, not as 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.15g", d);
        return buf;
    }
    case Kind::Text: return s;
    }
    return {};
}

double Value::asDouble() const
{
    switch (kind) {
    case Kind::Null: return 0;
    case Kind::Int:
    case Kind::Int64: return static_cast<double>(i);
    case Kind::Double: return d;
    case Kind::Text: {
        double v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        // The whole text must be a number: "1.5x", " 1.5" and an empty text all raise.
        if (r.ec != std::errc() || r.ptr != s.data() + s.size())
            throw EConvertError(str::Format(str::NotAFloat, s));
        return v;
    }
    }
    return 0;
}

} // namespace rv
