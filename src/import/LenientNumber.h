#pragma once
#include <string>

namespace rv {

// The locale's separators for numbers in data files: LC_NUMERIC of the process. A locale without a
// thousands separator (the C locale) gets '\0', which no text of a data file holds.
struct NumberFormat {
    char decimalSeparator = '.';
    char thousandsSeparator = '\0';
    static NumberFormat FromLocale();
};

// The forgiving conversion of numbers in data files: signs, blanks and parentheses before the
// number are passed over, thousands separators dropped, decimal and thousands separators swapped
// where the text shows they were meant the other way round. False when the text is no number.
bool LenientStrToFloat(const std::string& text, const NumberFormat& format, double& value);

} // namespace rv
