#include "package/IniProfile.h"
#include "package/PackageModel.h"
#include "support/Errors.h"

#include <cstdint>
#include <string>

// The bytes as a package file (Latin-1 target) and as the settings file (UTF-8 target): a text
// that cannot be converted is an EFileError, nothing else.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto target : {rv::TextTarget::Latin1, rv::TextTarget::Utf8}) {
        try {
            const auto ini = rv::IniProfile::FromText(text, target);
            for (const char* section : {"VERSIONS", "L", "P", "COMMON"})
                if (rv::ReadListSection(ini, section).items.size() > size + 1)
                    __builtin_trap();
            ini.ReadInteger("COMMON", "DBVERS", 0);
        } catch (const rv::EFileError&) {
        }
    }
    return 0;
}
