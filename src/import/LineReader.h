#pragma once
#include "support/FileHandle.h"
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

// A data file read line by line in forward passes through a buffer of fixed size, so that memory
// does not grow with the file. Lines end at CR, LF, CR LF or LF CR (each pair one break); a last
// line without a break counts; a file ending in a break has no empty line after it. A file that
// shrinks while it is read fails with EFileError naming it, never with a signal.
class LineReader {
public:
    // Raises EFileError when the file cannot be opened or is empty.
    explicit LineReader(const std::string& path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Number of lines of the file (one pass, done once).
    int LineCount();
    // Line number n (1-based), for ascending n: each call continues from the previous position.
    // The text stays valid until the next call.
    std::string_view Line(int n);
    // The line after the last one read; nothing at the end of the file. Reads the file once, for a
    // caller that needs no count before it starts.
    std::optional<std::string_view> ReadNext();

    // Lines longer than `bytes` come back cut to their first `bytes` (0: whole), and the rest of such a
    // line is read past without being kept: a reader that looks at the first columns only (the
    // package check) holds no more than that of a line of hundreds of megabytes.
    void KeepAtMost(std::size_t bytes) { keep_ = bytes; }

    // Counts the lines of a block of text by the same rules (exposed for tests).
    static std::size_t CountLines(const char* data, std::size_t size);

private:
    std::size_t fill(); // reads more into the buffer; 0 at the end of the file
    void rewind();
    std::string_view next();

    std::string path_;
    FileDescriptor fd_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0; // the unread part of the buffer
    bool eof_ = false;
    int lineCount_ = -1;
    int lineNo_ = 0; // number of the last line read
    std::size_t keep_ = 0; // KeepAtMost; 0: whole lines
};

} // namespace rv
