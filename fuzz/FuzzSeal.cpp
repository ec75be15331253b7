#include "package/Minisign.h"
#include "package/SealManifest.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// The bytes as a seal's manifest and as its signature file, both texts a hostile package brings:
// a text that is neither is std::invalid_argument, nothing else; a manifest that parses writes
// back to a text that parses to the same manifest, every path inside the package folder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const rv::SealManifest manifest = rv::ParseSealManifest(text);
        const rv::SealManifest again = rv::ParseSealManifest(rv::WriteSealManifest(manifest));
        if (again.files.size() != manifest.files.size() || again.versions != manifest.versions)
            __builtin_trap();
        for (const rv::SealedFile& file : manifest.files)
            if (file.path.empty() || file.path[0] == '/' || file.path.rfind("../", 0) == 0
                || file.path.find("/../") != std::string::npos)
                __builtin_trap();
    } catch (const std::invalid_argument&) {
    }
    try {
        const rv::MinisignSignature signature = rv::ParseMinisignSignature(text);
        rv::KeyIdText(signature.keyId);
    } catch (const std::invalid_argument&) {
    }
    try {
        rv::ParseMinisignKeys(text);
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
