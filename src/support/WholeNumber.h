#pragma once
#include <cstdint>
#include <string>

#include "support/Text.h" // Trim, which the package values pass through before conversion

namespace rv {

// Whole numbers of the package files: leading spaces, one sign, then decimal digits or hexadecimal
// digits after "$", "x", "X", "0x" or "0X". Anything else, trailing blanks and the empty text
// included, raises EConvertError naming the text; so does a value outside the 32-bit range.
int32_t StrToInt(const std::string& text);
// The same conversion without the exception.
bool TryStrToInt(const std::string& text, int32_t& value);

} // namespace rv
