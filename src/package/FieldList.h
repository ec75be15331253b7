#pragma once
#include <string>

namespace rv {

// Entries of the package files are fields separated by one character, counted from 0.
int FieldCount(const std::string& text, char separator);
std::string FieldValue(const std::string& text, char separator, int index);
// Empty, or spaces (code 32) only.
bool IsBlank(const std::string& text);
// Completes a folder name so that a file name can be appended by plain concatenation.
std::string AddBackslash(const std::string& text);

} // namespace rv
