#pragma once
#include "install/Registry.h"

#include <map>
#include <string>

namespace rv {

// The registry of HKEY_LOCAL_MACHINE as a registry export file ("Windows Registry Editor
// Version 5.00" or "REGEDIT4"): [HKEY_LOCAL_MACHINE\...] sections, "Name"="text" with \\ and \"
// escapes, "Name"=dword:xxxxxxxx; other value types are kept as values of another type. Key and
// value names are matched without regard to case. A missing file is an empty registry; a
// malformed one raises ERegistryException naming the file and line.
class RegFile : public Registry {
public:
    explicit RegFile(const std::string& fileName);
    static RegFile FromText(const std::string& text, const std::string& fileName = "<text>");
    std::unique_ptr<RegistryKey> OpenKeyReadOnly(const std::string& path) const override;

    struct Data {
        enum class Type {
            String,
            Dword,
            Other
        } type = Type::Other;
        std::string text;
        uint32_t dword = 0;
    };
    using Values = std::map<std::string, Data>; // value name in upper case

private:
    RegFile() = default;
    void parse(const std::string& text, const std::string& fileName);
    Values* keyOfLine(const std::string& line);
    std::map<std::string, Values> keys_; // key path below HKLM, upper case, no trailing backslash
};

} // namespace rv
