/*
 * Splits arbitrary text as a script and traps when an item is longer than the whole script.
 */
#include "import/ScriptSplitter.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string script(reinterpret_cast<const char*>(data), size);
    for (const auto& item : rv::SplitScript(script))
        if (item.text.size() > script.size())
            __builtin_trap();
    return 0;
}
