/*
 * Splits text at a separator without quoting or escaping, and completes folder names.
 */
#include "package/FieldList.h"

#include <algorithm>

namespace rv {

// Empty text has no fields, but "a;" has two, the second empty.
int FieldCount(const std::string& text, char separator)
{
    if (text.empty())
        return 0;
    return static_cast<int>(std::count(text.begin(), text.end(), separator)) + 1;
}

// In "a;b;c" index 1 starts at 2 and ends before 3, giving "b"; an index out of range gives empty
// text.
std::string FieldValue(const std::string& text, char separator, int index)
{
    if (index < 0)
        return {};
    std::size_t begin = 0;
    for (int i = 0; i < index; ++i) {
        const std::size_t next = text.find(separator, begin);
        if (next == std::string::npos)
            return {};
        begin = next + 1;
    }
    const std::size_t end = text.find(separator, begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// The blank test also keeps back() from being called on empty text.
std::string AddBackslash(const std::string& text)
{
    if (IsBlank(text) || text.back() != '\\')
        return text + '\\';
    return text;
}

} // namespace rv
