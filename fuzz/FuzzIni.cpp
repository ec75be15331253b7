#include "package/IniProfile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto ini = rv::IniProfile::FromText(std::string(reinterpret_cast<const char*>(data), size));
    int count = 0;
    for (const char* section : {"VERSIONS", "L", "P", "COMMON"})
        rv::ReadIniList(ini, section, &count);
    ini.ReadInteger("COMMON", "DBVERS", 0);
    return 0;
}
