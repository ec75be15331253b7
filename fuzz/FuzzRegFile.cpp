/*
 * Parses the bytes as a RegFile and reads one value as text and as an integer; ERegistryException
 * is the only failure it accepts.
 */
#include "install/RegFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const auto reg = rv::RegFile::FromText(std::string(reinterpret_cast<const char*>(data), size));
        if (auto key = reg.OpenKeyReadOnly("Software\\Test")) {
            key->ReadString("a");
            try {
                key->ReadInteger("a");
            } catch (const rv::ERegistryException&) {
            }
        }
    } catch (const rv::ERegistryException&) {
    }
    return 0;
}
