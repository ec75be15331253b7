/*
 * Turns the text of a number into a double: it finds the sign and first character, decides whether
 * the two separators trade roles, reduces the text to digits and '.', and converts that without
 * regard to the locale.
 */
#include "import/LenientNumber.h"

#include <charconv>
#include <clocale>
#include <cstring>

namespace rv {

bool LenientStrToFloat(const std::string& t, const NumberFormat& format, double& value)
{
    const char ds = format.decimalSeparator;
    const char ts = format.thousandsSeparator;

    // 1. Signs and the first character of the number (positions are 1-based, 0 = none).
    bool negative = false;
    std::size_t p = 0;
    bool swap = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '-')
            negative = !negative;
        else if (c == '+' || c == ' ' || c == '(')
            continue;
        else {
            p = i + 1;
            swap = ts != '\0' && c == ts;
            break;
        }
    }
    // 2. A decimal separator that stands where a thousands separator belongs.
    if (!swap) {
        const std::size_t firstDs = t.find(ds);
        const std::size_t k = firstDs == std::string::npos ? 0 : firstDs + 1;
        const std::size_t firstTs = ts == '\0' ? std::string::npos : t.find(ts);
        const std::size_t tsPos = firstTs == std::string::npos ? 0 : firstTs + 1;
        const bool severalDs = firstDs != std::string::npos && t.find(ds, firstDs + 1) != std::string::npos;
        // With ',' as decimal separator, "1,234.56" has k = 2 before tsPos = 6, so the roles swap
        // and 1234.56 results; "1,234,567" swaps because ',' repeats. "1.234,56" has k = 6 after
        // tsPos = 2 and stays as it is.
        swap = k > p && (severalDs || k < tsPos);
    }
    // 3 and 4. Swap if so, then keep only digits and the decimal separator.
    std::string digits;
    digits.reserve(t.size());
    for (char c : t) {
        if (swap && c == ds)
            c = ts;
        else if (swap && ts != '\0' && c == ts)
            c = ds;
        if ((c >= '0' && c <= '9') || c == ds)
            digits += c == ds ? '.' : c;
    }
    // 5. Convert.
    if (digits.empty()) {
        // An empty text, or one of signs and blanks alone, counts as zero and succeeds.
        value = 0;
        return true;
    }
    if (digits.front() == '.')
        digits.insert(digits.begin(), '0');
    if (digits.back() == '.')
        digits += '0';
    double v = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed);
    // The whole text must be consumed: "1,2.3.4" swaps to "12.3.4", stops at the second point and
    // fails, leaving value untouched.
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        return false;
    value = negative ? -v : v;
    return true;
}

} // namespace rv
