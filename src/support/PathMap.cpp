#include "support/PathMap.h"

#include "support/TextDecoding.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace rv {

namespace {

bool exists(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// A file name as characters: UTF-8 where the bytes are valid UTF-8, Latin-1 otherwise (the names
// in packages are Latin-1; unpacking an archive on Linux may have written them in UTF-8). Letters
// are folded to lower case, ASCII and Latin-1 alike, so that names compare without regard to case.
std::u32string foldedName(const std::string& name)
{
    std::u32string folded;
    for (std::size_t i = 0; i < name.size();) {
        char32_t c = 0;
        if (!NextUtf8(name, i, c)) { // not UTF-8: the bytes are Latin-1 characters
            folded.assign(name.begin(), name.end());
            for (char32_t& ch : folded)
                ch &= 0xFF;
            break;
        }
        folded += c;
    }
    for (char32_t& c : folded)
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c += 0x20;
    return folded;
}

// The entry of the folder that names the same file without regard to case and to the name's
// encoding; of several, the first in byte order, so that the choice never depends on the order
// in which the folder lists them.
std::string findIgnoringCase(const std::string& dir, const std::string& name)
{
    const std::u32string wanted = foldedName(name);
    std::string best;
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (foldedName(candidate) == wanted && (best.empty() || candidate < best))
            best = candidate;
    }
    return best;
}

} // namespace

std::string MapPath(const std::string& path)
{
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    if (native.empty() || exists(native))
        return native;

    std::string result = native.front() == '/' ? "/" : "";
    std::size_t pos = result.size();
    bool matching = true;
    while (pos <= native.size()) {
        std::size_t next = native.find('/', pos);
        if (next == std::string::npos)
            next = native.size();
        std::string part = native.substr(pos, next - pos);
        if (!part.empty() && part != "." && part != "..") {
            const std::string candidate = result + part;
            if (matching && !exists(candidate)) {
                const std::string found = findIgnoringCase(result, part);
                if (!found.empty())
                    part = found;
                else
                    matching = false;
            }
        }
        result += part;
        if (next < native.size())
            result += '/';
        pos = next + 1;
    }
    return result;
}

bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(MapPath(path), ec);
    if (ec)
        return false;
    fs::path base = fs::weakly_canonical(MapPath(folder), ec);
    if (ec)
        return false;
    if (base.filename().empty()) // "folder/": the trailing separator is no component
        base = base.parent_path();
    const auto mismatch = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    return mismatch.first == base.end();
}

bool FileExists(const std::string& path)
{
    struct stat st;
    const std::string native = MapPath(path);
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

std::mutex shownLock;
std::string shownCopy, shownAs; // each with its separator

std::string withSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

void ShowFolderAs(const std::string& copy, const std::string& shown)
{
    const std::lock_guard lock(shownLock);
    shownCopy = copy.empty() ? std::string() : withSeparator(copy);
    shownAs = shown.empty() ? std::string() : withSeparator(shown);
}

std::string ShownPath(const std::string& diskPath)
{
    const std::lock_guard lock(shownLock);
    if (shownCopy.empty() || diskPath.compare(0, shownCopy.size(), shownCopy) != 0)
        return diskPath;
    return shownAs + diskPath.substr(shownCopy.size());
}

} // namespace rv
