#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rv {

// One parameter or column value as the access layer passes it: NULL, an integer, a double or text.
struct Value {
    enum class Kind : uint8_t {
        Null,
        Int,
        Int64,
        Double,
        Text
    };
    Kind kind = Kind::Null;
    int64_t i = 0;
    double d = 0;
    std::string s;

    static Value Int32(int32_t v)
    {
        Value x;
        x.kind = Kind::Int;
        x.i = v;
        return x;
    }
    static Value Int64(int64_t v)
    {
        Value x;
        x.kind = Kind::Int64;
        x.i = v;
        return x;
    }
    static Value Double(double v)
    {
        Value x;
        x.kind = Kind::Double;
        x.d = v;
        return x;
    }
    static Value Text(std::string v)
    {
        Value x;
        x.kind = Kind::Text;
        x.s = std::move(v);
        return x;
    }

    bool isNull() const { return kind == Kind::Null; }
    // NULL reads as 0; text is converted as a whole number (EConvertError when it is none).
    int32_t asInteger() const;
    // NULL reads as the empty text.
    std::string asString() const;
    double asDouble() const;
};

using Row = std::vector<Value>;

} // namespace rv
