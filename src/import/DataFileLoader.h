#pragma once
#include "import/BlockExecutor.h"
#include "import/LenientNumber.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

class TMainFrm;

// Cuts the lines of one data file into the data procedure's parameters, as the field descriptors
// of the file entry say, and executes the procedure once per line. The descriptors are read once
// per file; a descriptor that does not convert fails at the same line and field as it would if
// it were read for every line.
class TDataFileLoader {
public:
    // inBlocks: the calls of many lines go to the server in one round trip (TBlockExecutor).
    TDataFileLoader(TMainFrm& form, bool inBlocks);
    void ImportLine(std::string_view line);
    // Executes the lines taken but not yet sent (blocks only); before commits and progress points.
    void Flush();

    // The characters from column start (1-based) for width characters, trimmed of blanks and
    // control characters at both ends.
    static std::string FieldText(std::string_view line, int32_t start, int32_t width);

private:
    struct Descriptor {
        std::string name;
        std::string startText, widthText, typeText;
        bool startOk = false, widthOk = false, typeOk = false;
        int32_t start = 0, width = 0, type = 0;
        int param = -2; // -2: not looked up yet, -1: the procedure has no such parameter
    };
    void setParameter(Descriptor& d, const std::string& value);

    TMainFrm& form_;
    NumberFormat format_;
    std::vector<Descriptor> descriptors_;
    bool inBlocks_;
    std::unique_ptr<TBlockExecutor> block_;
};

} // namespace rv
