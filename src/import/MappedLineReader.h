#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace rv {

// A data file mapped into memory and read line by line in one forward pass, without a line index.
// Lines end at CR, LF, CR LF or LF CR (each pair one break); a last line without a break counts;
// a file ending in a break has no empty line after it. The file is opened for reading only.
class MappedLineReader {
public:
    // Raises EFileError when the file cannot be opened or mapped (a file of zero bytes included).
    explicit MappedLineReader(const std::string& path);
    ~MappedLineReader();
    MappedLineReader(const MappedLineReader&) = delete;
    MappedLineReader& operator=(const MappedLineReader&) = delete;

    // Number of lines of the file (one scan, done once).
    int LineCount();
    // Line number n (1-based), for ascending n: each call continues from the previous position.
    std::string_view Line(int n);

    // Counts the lines of a block of text by the same rules (exposed for tests).
    static std::size_t CountLines(const char* data, std::size_t size);

private:
    std::string_view next();

    const char* data_ = nullptr;
    std::size_t size_ = 0;
    int lineCount_ = -1;
    std::size_t pos_ = 0; // start of the line after the last one read
    int lineNo_ = 0;      // number of the last line read
};

} // namespace rv
