// Writes the program's version resource block; the build puts it into the executable.
#include "support/VersionInfo.h"

#include <fstream>

// Build tool that takes an output path and a version text, and writes the block made by
// BuildVersionBlock to that path. The one version argument fills both FileVersion and
// ProductVersion, so the two cannot differ. A wrong number of arguments ends with code 2 before
// anything is written. The output is opened as binary because the block is not text.
int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string version = argv[2];
    const std::string block = rv::BuildVersionBlock({{"CompanyName", "Virelon Software GmbH"},
                                                     {"FileDescription", "Ravendix Datenimport"},
                                                     {"FileVersion", version},
                                                     {"InternalName", "rvimport"},
                                                     {"LegalCopyright", "Virelon Software GmbH"},
                                                     {"OriginalFilename", "rvimport"},
                                                     {"ProductName", "Ravendix"},
                                                     {"ProductVersion", version}},
                                                    0x0407, 1252);
    std::ofstream(argv[1], std::ios::binary) << block;
    return 0;
}
