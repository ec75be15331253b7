/*
 * Runs both number parsers over the same text, the float one with three pairings of separators;
 * results are ignored, only a crash counts.
 */
#include "import/LenientNumber.h"
#include "support/WholeNumber.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t n = 0;
    rv::TryStrToInt(text, n);
    double d = 0;
    for (const rv::NumberFormat& f :
         {rv::NumberFormat{',', '.'}, rv::NumberFormat{'.', ','}, rv::NumberFormat{'.', '\0'}})
        rv::LenientStrToFloat(text, f, d);
    return 0;
}
