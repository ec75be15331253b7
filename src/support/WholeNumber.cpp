/*
 * Reads the sign, then the base prefix, then the digits in a single pass. The throwing form only
 * wraps the one that returns false, so both accept exactly the same texts.
 */
#include "support/WholeNumber.h"

#include "support/ResourceStrings.h"

#include "support/Errors.h"

namespace rv {

bool TryStrToInt(const std::string& text, int32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with nothing behind it, such as "-" or "0x", ends here, as does the empty
    // text.
    if (i >= text.size())
        return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // The limit is one above INT32_MAX because "-2147483648" needs that magnitude;
        // "2147483648" gets past this line and fails the range check below.
        if (magnitude > int64_t{INT32_MAX} + 1)
            return false;
    }
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX || result < INT32_MIN)
        return false;
    // Written on success only: a caller's value survives a failed conversion.
    value = static_cast<int32_t>(result);
    return true;
}

int32_t StrToInt(const std::string& text)
{
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(str::Format(str::NotAnInteger, text));
    return value;
}


} // namespace rv
