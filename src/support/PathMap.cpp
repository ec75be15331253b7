#include "support/PathMap.h"

#include <algorithm>
#include <filesystem>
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

std::string findIgnoringCase(const std::string& dir, const std::string& name)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (::strcasecmp(candidate.c_str(), name.c_str()) == 0)
            return candidate;
    }
    return {};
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

bool FileExists(const std::string& path)
{
    struct stat st;
    const std::string native = MapPath(path);
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace rv
