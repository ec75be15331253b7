/*
 * Maps a regular, non-empty file read-only into memory and hands out its lines as views into that
 * mapping, without copying. Line() walks forward through next(), which shares lineEnd() with
 * CountLines(), so line numbers and the count follow the same break rules. The views point into
 * memory that the destructor unmaps, so they must not outlive the reader.
 */
#include "import/MappedLineReader.h"

#include "support/ResourceStrings.h"

#include "support/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rv {

MappedLineReader::MappedLineReader(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFileError(str::Format(str::FileCannotOpen, path, std::strerror(errno)));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EFileError(str::Format(str::FileNotReadable, path));
    }
    // mmap refuses a length of zero, so an empty file gets its own message here.
    if (st.st_size == 0) {
        ::close(fd);
        throw EFileError(str::Format(str::FileEmpty, path));
    }
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // Saved at once, because close may overwrite errno; the mapping itself outlives the
    // descriptor.
    const int mapError = errno;
    ::close(fd);
    if (p == MAP_FAILED)
        throw EFileError(str::Format(str::FileCannotRead, path, std::strerror(mapError)));
    ::madvise(p, static_cast<std::size_t>(st.st_size), MADV_SEQUENTIAL);
    data_ = static_cast<const char*>(p);
    size_ = static_cast<std::size_t>(st.st_size);
}

MappedLineReader::~MappedLineReader()
{
    if (data_)
        ::munmap(const_cast<char*>(data_), size_);
}

namespace {

// The end of the line starting at pos, and the start of the next line.
inline std::size_t lineEnd(const char* data, std::size_t size, std::size_t pos, std::size_t& next)
{
    std::size_t i = pos;
    while (i < size && data[i] != '\n' && data[i] != '\r')
        ++i;
    // In "a\r\nb" the first line ends at 1 and the next starts at 3. The last one, without a
    // break, gives next = 5, past the size of 4; the bound check below then keeps data[i] from
    // being read.
    next = i + 1;
    if (next < size && ((data[i] == '\r' && data[next] == '\n') || (data[i] == '\n' && data[next] == '\r')))
        ++next;
    return i;
}

} // namespace

std::size_t MappedLineReader::CountLines(const char* data, std::size_t size)
{
    std::size_t lines = 0;
    for (std::size_t pos = 0, next = 0; pos < size; pos = next) {
        lineEnd(data, size, pos, next);
        ++lines;
    }
    return lines;
}

int MappedLineReader::LineCount()
{
    if (lineCount_ < 0) {
        const std::size_t n = CountLines(data_, size_);
        if (n > 0x7FFFFFFF)
            throw EFileError(str::FileTooManyLines);
        lineCount_ = static_cast<int>(n);
    }
    return lineCount_;
}

std::string_view MappedLineReader::next()
{
    std::size_t following = 0;
    const std::size_t end = lineEnd(data_, size_, pos_, following);
    std::string_view line(data_ + pos_, end - pos_);
    // Clamped because lineEnd() reports one past the size after an unbroken last line.
    pos_ = std::min(following, size_);
    return line;
}

std::string_view MappedLineReader::Line(int n)
{
    if (n <= lineNo_) { // only forward reading is cheap; start over for an earlier line
        pos_ = 0;
        lineNo_ = 0;
    }
    std::string_view line;
    while (lineNo_ < n && pos_ < size_) {
        line = next();
        ++lineNo_;
    }
    // A number below 1 or past the last line gives an empty view, just as a blank line does.
    return lineNo_ == n ? line : std::string_view();
}

} // namespace rv
