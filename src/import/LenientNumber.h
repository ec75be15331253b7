#pragma once
#include <string>

namespace rv {

// The separators of numbers in data files. They come from the settings, never from the locale, so
// that a package gives the same numbers however the program is started; the default is the German
// convention the packages are made for. '\0' stands for no thousands separator.
struct NumberFormat {
    char decimalSeparator = ',';
    char thousandsSeparator = '.';
};

// The forgiving conversion of numbers in data files: signs, blanks and parentheses before the
// number are passed over, thousands separators dropped, decimal and thousands separators swapped
// where the text shows they were meant the other way round. False when the text is no number.
bool LenientStrToFloat(const std::string& text, const NumberFormat& format, double& value);

} // namespace rv
