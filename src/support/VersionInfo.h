#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rv {

extern const char* const kInfoNotAvailable; // "<Info nicht verfügbar>"

// The version resource of a program: a VS_VERSIONINFO block (string tables per language and code
// page, VarFileInfo\Translation). The build puts the block into the executable's ELF section
// ".rvversion"; this reads it from the named file.
class TvlVersionInfo {
public:
    TvlVersionInfo(); // reads the running executable
    explicit TvlVersionInfo(const std::string& fileName);

    void GetInfo(const std::string& fileName);
    // Reads the properties from a block as it stands in the section (no exception, ever).
    void ReadBlock(const std::string& block);

    std::string CompanyName, FileDescription, FileVersion, Internalname, LegalCopyright, LegalTradeMarks,
        OriginalFilename, ProductName, ProductVersion, Comments, MajorVersion, MinorVersion, Release, Build;

private:
    void reset();
    void splitFileVersion();
};

// Builds a VS_VERSIONINFO block (used by the build and by the tests). Texts are UTF-8.
std::string BuildVersionBlock(const std::vector<std::pair<std::string, std::string>>& strings, uint16_t language,
                              uint16_t codePage, bool withTranslation = true);
// The contents of a named section of an ELF file; empty when there is none or the file is unreadable.
std::string ReadElfSection(const std::string& fileName, const std::string& section);
std::string ExecutablePath();

} // namespace rv
