#include "import/LineReader.h"

#include "support/Errors.h"
#include "support/ResourceStrings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace rv {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

bool isBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool isPair(char first, char second)
{
    return (first == '\r' && second == '\n') || (first == '\n' && second == '\r');
}

// Counts lines over consecutive blocks of a file. The breaks are found with memchr, which reads a
// block at the speed of memory: the count before a load is a pass over the file that costs little
// beside the load's own reading.
class LineCounter {
public:
    void add(const char* data, std::size_t size)
    {
        const char* p = data;
        const char* const end = data + size;
        const char* lf = nullptr; // the next LF and CR at or after p, end for none
        const char* cr = nullptr;
        auto next = [&](const char*& known, char c) {
            if (!known || known < p) {
                known = static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
                if (!known)
                    known = end;
            }
            return known;
        };
        while (p < end) {
            if (pending_) { // the second half of a CR LF or LF CR pair is no break of its own
                const char c = *p;
                const char first = std::exchange(pending_, 0);
                if (isPair(first, c)) {
                    ++p;
                    continue;
                }
            }
            const char* const at = std::min(next(lf, '\n'), next(cr, '\r'));
            if (at > p)
                inLine_ = true;
            if (at == end)
                break;
            ++lines_;
            pending_ = *at;
            inLine_ = false;
            p = at + 1;
        }
    }
    std::size_t lines() const { return lines_ + (inLine_ ? 1 : 0); }

private:
    std::size_t lines_ = 0;
    char pending_ = 0;
    bool inLine_ = false;
};

} // namespace

LineReader::LineReader(const std::string& path) : path_(path)
{
    fd_.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_.valid())
        throw EFileError(str::Format(str::FileCannotOpen, path, std::strerror(errno)));
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFileError(str::Format(str::FileNotReadable, path));
    if (st.st_size == 0)
        throw EFileError(str::Format(str::FileEmpty, path));
    ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // A small file needs no more than its own size (and one byte to see its end).
    buffer_.resize(std::min<std::size_t>(kBufferSize, static_cast<std::size_t>(st.st_size) + 1));
}

LineReader::~LineReader() = default;

std::size_t LineReader::CountLines(const char* data, std::size_t size)
{
    LineCounter counter;
    counter.add(data, size);
    return counter.lines();
}

void LineReader::rewind()
{
    if (::lseek(fd_.get(), 0, SEEK_SET) < 0)
        throw EFileError(str::Format(str::FileCannotRead, path_, std::strerror(errno)));
    begin_ = end_ = 0;
    eof_ = false;
    lineNo_ = 0;
}

std::size_t LineReader::fill()
{
    if (eof_)
        return 0;
    if (begin_ > 0) { // keep the unread part at the front
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2); // a line longer than the buffer
    for (;;) {
        const ssize_t n = ::read(fd_.get(), buffer_.data() + end_, buffer_.size() - end_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFileError(str::Format(str::FileCannotRead, path_, std::strerror(errno)));
        if (n == 0)
            eof_ = true;
        end_ += static_cast<std::size_t>(n);
        return static_cast<std::size_t>(n);
    }
}

int LineReader::LineCount()
{
    if (lineCount_ < 0) {
        rewind();
        LineCounter counter;
        while (fill() > 0) {
            counter.add(buffer_.data(), end_);
            begin_ = end_;
        }
        if (counter.lines() > 0x7FFFFFFF)
            throw EFileError(str::FileTooManyLines);
        lineCount_ = static_cast<int>(counter.lines());
        rewind();
    }
    return lineCount_;
}

std::string_view LineReader::next()
{
    // The line's break and the character after it must be in the buffer (a pair may follow); a
    // line that crosses the end of the buffer is scanned again after the buffer is refilled.
    std::size_t scanned = 0; // of the line, known to hold no break
    auto kept = [this](std::size_t length) { return keep_ > 0 ? std::min(length, keep_) : length; };
    for (;;) {
        const char* start = buffer_.data() + begin_;
        const char* stop = buffer_.data() + end_;
        const char* brk = std::find_if(start + scanned, stop, isBreak);
        if (brk != stop && (brk + 1 != stop || eof_)) {
            const std::size_t lineEnd = static_cast<std::size_t>(brk - buffer_.data());
            std::size_t following = lineEnd + 1;
            if (following < end_ && isPair(*brk, buffer_[following]))
                ++following;
            const std::string_view line(start, kept(lineEnd - begin_));
            begin_ = following;
            return line;
        }
        if (eof_) { // a last line without a break
            const std::string_view line(start, kept(end_ - begin_));
            begin_ = end_;
            return line;
        }
        if (brk == stop && keep_ > 0 && end_ - begin_ > keep_)
            end_ = begin_ + keep_; // the line's rest is dropped as it is read, up to its break
        scanned = brk == stop ? end_ - begin_ : static_cast<std::size_t>(brk - start);
        fill(); // moves the unread part to the front
    }
}

std::optional<std::string_view> LineReader::ReadNext()
{
    if (begin_ == end_ && fill() == 0)
        return std::nullopt;
    ++lineNo_;
    return next();
}

std::string_view LineReader::Line(int n)
{
    if (n <= lineNo_) // only forward reading is cheap; start over for an earlier line
        rewind();
    std::string_view line;
    while (lineNo_ < n) {
        const std::optional<std::string_view> read = ReadNext();
        if (!read) {
            // Fewer lines than counted: the file was cut or changed while it was read.
            if (lineCount_ >= 0 && n <= lineCount_)
                throw EFileError(str::Format(str::FileChanged, path_));
            return {};
        }
        line = *read;
        if (eof_ && begin_ == end_ && lineCount_ >= 0 && lineNo_ < lineCount_)
            throw EFileError(str::Format(str::FileChanged, path_)); // the text ends before the lines counted
    }
    return line;
}

} // namespace rv
