#pragma once
#include <algorithm>
#include <string>

namespace rv {

// Upper case for names: ASCII letters only; Latin-1 bytes stay as they are.
inline std::string UpperAscii(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return s;
}

} // namespace rv
