#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

// A JSON text written as it is built: the machine-readable end of a run for monitoring. Strings
// are UTF-8; control characters and a byte that is not UTF-8 are escaped, so the result always
// parses.
class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);
    JsonWriter& String(std::string_view value);
    JsonWriter& Number(int64_t value);
    JsonWriter& Number(double value); // with a "." whatever the locale
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    // A string, or null when it is empty.
    JsonWriter& StringOrNull(std::string_view value);
    const std::string& Text() const { return text_; }

private:
    void separate();
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
    std::string text_;
    std::vector<bool> first_; // per open object or array: nothing written in it yet
    bool afterKey_ = false;
};

} // namespace rv
