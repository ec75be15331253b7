/*
 * Feeds arbitrary bytes to ReadBlock, which must neither crash nor let an exception escape.
 */
#include "support/VersionInfo.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static rv::TvlVersionInfo info("/nonexistent");
    info.ReadBlock(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
