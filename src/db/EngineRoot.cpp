#include "db/EngineRoot.h"

#include "db/Connection.h"
#include "db/FbApi.h"
#include "support/FileHandle.h"
#include "support/ResourceStrings.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <system_error>

namespace rv {

namespace fs = std::filesystem;

namespace {

// The header page begins with the page's type (1 for a header) and holds the ODS at byte 18, a
// little-endian word whose high bit marks a Firebird (not an InterBase) structure.
constexpr unsigned char kHeaderPageType = 1;
constexpr std::size_t kOdsOffset = 18;
constexpr unsigned kFirebirdFlag = 0x8000;

// The ODS of each engine plugin of a root: libEngine12.so reads ODS 12.
void addEnginesOf(const fs::path& root, std::vector<EngineHere>& engines)
{
    static const std::regex plugin("libEngine([0-9]+)\\.so");
    std::error_code ec;
    for (fs::directory_iterator it(root / "plugins", ec), end; !ec && it != end; it.increment(ec)) {
        std::smatch m;
        const std::string name = it->path().filename().string();
        if (!std::regex_match(name, m, plugin))
            continue;
        const std::string folder = root.filename().string();
        const bool isVersion = std::regex_match(folder, std::regex("[0-9]+\\.[0-9]+"));
        EngineHere engine{root.string(), isVersion ? folder : std::string(), std::stoi(m[1].str())};
        const bool known = std::any_of(engines.begin(), engines.end(), [&](const EngineHere& e) {
            return fs::equivalent(e.root, engine.root, ec) && e.ods == engine.ods;
        });
        if (!known)
            engines.push_back(engine);
    }
}

// The root the client library takes when FIREBIRD is not set: Debian's packages keep it beside the
// library, in a folder named for the library's version (libfbclient.so.4.0.5: firebird/4.0).
std::string defaultRoot()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&Firebird::fb_get_master_interface), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    const fs::path library = fs::canonical(info.dli_fname, ec);
    std::smatch m;
    const std::string name = library.filename().string();
    static const std::regex versioned("libfbclient\\.so\\.([0-9]+\\.[0-9]+)\\..*");
    if (ec || !std::regex_match(name, m, versioned))
        return {};
    const fs::path root = library.parent_path() / "firebird" / m[1].str();
    return fs::is_directory(root, ec) ? root.string() : std::string();
}

// The root the library takes, or took at its start.
std::string rootInUse()
{
    const char* set = std::getenv("FIREBIRD");
    return set && *set ? std::string(set) : defaultRoot();
}

bool reads(const std::vector<EngineHere>& engines, const std::string& root, int ods)
{
    std::error_code ec;
    return std::any_of(engines.begin(), engines.end(),
                       [&](const EngineHere& e) { return e.ods == ods && fs::equivalent(e.root, root, ec); });
}

std::string listOf(const std::vector<EngineHere>& engines)
{
    if (engines.empty())
        return str::EngineNoneFound;
    std::string list;
    for (const EngineHere& e : engines)
        list += (list.empty() ? "" : ", ")
            + str::Format(str::EngineFound, FirebirdOfOds(e.ods), std::to_string(e.ods), e.root);
    return list;
}

// Debian's package of the engine that reads an ODS.
std::string packageOf(int ods)
{
    switch (ods) {
    case 12: return str::Format(str::EnginePackage, "firebird3.0-server-core");
    case 13: return str::Format(str::EnginePackage, "firebird4.0-server-core");
    default: return {};
    }
}

std::mutex choosing;

} // namespace

int OdsMajorOf(const std::string& file)
{
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    unsigned char header[kOdsOffset + 2] = {};
    if (!fd.valid() || ::pread(fd.get(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)
        || header[0] != kHeaderPageType)
        return 0;
    const unsigned word = header[kOdsOffset] | (header[kOdsOffset + 1] << 8);
    return (word & kFirebirdFlag) ? static_cast<int>(word & ~kFirebirdFlag) : 0;
}

std::vector<EngineHere> EnginesHere()
{
    std::vector<EngineHere> engines;
    if (const char* set = std::getenv("FIREBIRD"); set && *set)
        addEnginesOf(set, engines);
    std::error_code ec;
    for (const fs::path lib : {"/usr/lib", "/usr/lib64"})
        for (fs::directory_iterator arch(lib, ec), end; !ec && arch != end; arch.increment(ec)) {
            std::error_code inner;
            for (fs::directory_iterator root(arch->path() / "firebird", inner), stop; !inner && root != stop;
                 root.increment(inner))
                addEnginesOf(root->path(), engines);
        }
    addEnginesOf("/opt/firebird", engines);
    return engines;
}

std::string FirebirdOfOds(int ods)
{
    switch (ods) {
    case 10: return "Firebird 1";
    case 11: return "Firebird 2";
    case 12: return "Firebird 3";
    case 13: return "Firebird 4/5";
    default: return str::Format(str::EngineUnknownVersion, std::to_string(ods));
    }
}

void ChooseEngineFor(const std::string& file, EngineNeed need)
{
    const int ods = OdsMajorOf(file);
    if (ods == 0)
        return;
    const std::lock_guard lock(choosing);
    const std::vector<EngineHere> engines = EnginesHere();
    if (engines.empty())
        return; // a layout this program does not know: the library's own choice speaks
    const std::string root = rootInUse();
    if (!root.empty() && reads(engines, root, ods))
        return;
    const auto match = std::find_if(engines.begin(), engines.end(), [&](const EngineHere& e) { return e.ods == ods; });
    if (match == engines.end() && need == EngineNeed::Preferred)
        return;
    if (match == engines.end())
        throw EConnectFailed(str::Format(str::EngineMissing, file, std::to_string(ods), FirebirdOfOds(ods),
                                         listOf(engines), packageOf(ods)));
    if (fb::ClientStarted())
        throw EConnectFailed(str::Format(str::EngineOtherInThisRun, file, FirebirdOfOds(ods), root));
    ::setenv("FIREBIRD", match->root.c_str(), 1);
    // Debian's wrappers of the engine's tools (nbackup) choose their version by this variable.
    if (!match->version.empty())
        ::setenv("FIREBIRD_VERSION", match->version.c_str(), 1);
}

} // namespace rv
