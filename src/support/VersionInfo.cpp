/*
 * Writes and reads a version block, a tree of length-prefixed nodes with UTF-16 keys, and takes it
 * from an ELF section of a program file. On the way out, BuildVersionBlock nests the results of
 * node(), innermost first. On the way in, GetInfo hands the bytes from ReadElfSection to
 * ReadBlock, which walks the tree with parseNode and forChildren, fills the text fields and lets
 * splitFileVersion cut up the file version. A missing file, section or translation entry raises no
 * error; the fields then keep the placeholder text that reset() gave them.
 */
#include "support/VersionInfo.h"

#include "support/TextDecoding.h"

#include "support/ResourceStrings.h"

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <strings.h>
#include <unistd.h>

namespace rv {

const char* const kInfoNotAvailable = str::InfoNotAvailable;

namespace {

// The lead byte tells how many continuation bytes follow, each adding six bits: C3 A9 gives 3 << 6
// | 0x29 = 0xE9. A sequence cut off by the end of the text stops there.
std::u16string toUtf16(const std::string& utf8)
{
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0F;
            extra = 2;
        } else {
            cp = c & 0x07;
            extra = 3;
        }
        ++i;
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        // Characters beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, whose upper
        // bits give D83D and whose lower ten bits give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// The reverse of toUtf16: a high surrogate followed by a low one is joined into one character, and
// the ++i inside the expression skips the second half.
std::string toUtf8(const std::u16string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        AppendUtf8(out, cp);
    }
    return out;
}

// --- building -----------------------------------------------------------------------------

void put16(std::string& b, uint16_t v)
{
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}

// Pads relative to the start of b. This holds for nested nodes too, because node() places each
// child at a multiple of four within its parent.
void align4(std::string& b)
{
    while (b.size() % 4)
        b += '\0';
}

// One node: header, key, padding, value, padding, children; wLength patched at the end.
std::string node(const std::string& key, uint16_t type, const std::string& value, uint16_t valueLength,
                 const std::vector<std::string>& children)
{
    std::string b;
    put16(b, 0);
    // The caller chooses the unit of valueLength: 16-bit characters including the closing zero for
    // text (type 1), bytes for binary data (type 0). parseNode relies on the same rule.
    put16(b, valueLength);
    put16(b, type);
    for (char16_t c : toUtf16(key))
        put16(b, c);
    put16(b, 0);
    align4(b);
    b += value;
    for (const auto& child : children) {
        align4(b);
        b += child;
    }
    // Known only now that the children are in. The length includes the padding inside the node but
    // none after it: "Translation" takes 6 + 22 + 2 = 30 bytes, padded to 32, plus a 4-byte value,
    // so 36.
    const auto length = static_cast<uint16_t>(b.size());
    b[0] = static_cast<char>(length & 0xFF);
    b[1] = static_cast<char>(length >> 8);
    return b;
}

// --- reading ------------------------------------------------------------------------------

struct Node {
    std::u16string key;
    // All offsets count from the start of the whole block, not of the node.
    std::size_t valueOffset = 0, valueBytes = 0;
    std::size_t childrenOffset = 0, end = 0;
};

uint16_t get16(const std::string& b, std::size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Parses the node at offset within [offset, limit); false when the bytes do not form one.
bool parseNode(const std::string& b, std::size_t offset, std::size_t limit, Node& n)
{
    if (offset + 6 > limit || limit > b.size())
        return false;
    const uint16_t length = get16(b, offset);
    const uint16_t valueLength = get16(b, offset + 2);
    const uint16_t type = get16(b, offset + 4);
    // At least the header's own size, so a walk over siblings moves forward with each node; and no
    // further than the parent, so a child cannot reach into what follows it.
    if (length < 6 || offset + length > limit)
        return false;
    n.end = offset + length;
    std::size_t p = offset + 6;
    n.key.clear();
    for (;;) {
        if (p + 2 > n.end)
            return false;
        const uint16_t c = get16(b, p);
        p += 2;
        if (c == 0)
            break;
        n.key += static_cast<char16_t>(c);
    }
    // Rounds up to the next multiple of four, 30 to 32 for example, to step over the padding that
    // node() writes after the key.
    p = (p + 3) & ~std::size_t{3};
    n.valueOffset = std::min(p, n.end);
    // Text lengths count characters of two bytes, others count bytes.
    n.valueBytes = type == 1 ? std::size_t{valueLength} * 2 : valueLength;
    // A value length that runs past the node is cut to what the node holds instead of failing it,
    // so later reads of the value stay within the block.
    if (n.valueOffset + n.valueBytes > n.end)
        n.valueBytes = n.end - n.valueOffset;
    n.childrenOffset = std::min((n.valueOffset + n.valueBytes + 3) & ~std::size_t{3}, n.end);
    return true;
}

// Calls f for each child of parent; stops at the first malformed child.
void forChildren(const std::string& b, const Node& parent, const std::function<void(const Node&)>& f)
{
    std::size_t p = parent.childrenOffset;
    while (p + 6 <= parent.end) {
        Node child;
        if (!parseNode(b, p, parent.end, child))
            return;
        f(child);
        // A node's length leaves out the padding behind it, so the next sibling starts at the
        // rounded-up end.
        p = (child.end + 3) & ~std::size_t{3};
    }
}

// Ignores ASCII case, so a table key written "040904B0" still matches the lower-case one ReadBlock
// builds.
bool sameKey(const std::u16string& a, const std::string& b)
{
    return strcasecmp(toUtf8(a).c_str(), b.c_str()) == 0;
}

// Ends at the first zero character or at the end of the value, whichever comes first, so a text
// without its closing zero is still read.
std::string valueText(const std::string& b, const Node& n)
{
    std::u16string s;
    for (std::size_t p = n.valueOffset; p + 2 <= n.valueOffset + n.valueBytes; p += 2) {
        const uint16_t c = get16(b, p);
        if (c == 0)
            break;
        s += static_cast<char16_t>(c);
    }
    return toUtf8(s);
}

} // namespace

// Without the translation entry the strings are still written, but ReadBlock finds no table key in
// such a block and leaves its fields at the placeholder.
std::string BuildVersionBlock(const std::vector<std::pair<std::string, std::string>>& strings, uint16_t language,
                              uint16_t codePage, bool withTranslation)
{
    // Two 16-bit numbers as four hex digits each, plus the closing zero: 0x0409 and 0x04b0 give
    // "040904b0".
    char table[9];
    std::snprintf(table, sizeof table, "%04x%04x", language, codePage);
    std::vector<std::string> entries;
    for (const auto& [name, value] : strings) {
        std::string v;
        const auto utf16 = toUtf16(value);
        for (char16_t c : utf16)
            put16(v, c);
        put16(v, 0);
        entries.push_back(node(name, 1, v, static_cast<uint16_t>(utf16.size() + 1), {}));
    }
    std::vector<std::string> children{node("StringFileInfo", 1, {}, 0, {node(table, 1, {}, 0, entries)})};
    if (withTranslation) {
        std::string t;
        put16(t, language);
        put16(t, codePage);
        children.push_back(node("VarFileInfo", 1, {}, 0, {node("Translation", 0, t, 4, {})}));
    }
    // The fixed part carries only its signature; its other 48 bytes stay zero.
    std::string fixed(52, '\0');
    const uint32_t signature = 0xFEEF04BD;
    std::memcpy(fixed.data(), &signature, 4);
    return node("VS_VERSION_INFO", 0, fixed, 52, children);
}

// Returns the bytes of the first section with this name. An empty result stands for every failure
// alike: no such file, not a 64-bit ELF file, damaged headers or no such section.
std::string ReadElfSection(const std::string& fileName, const std::string& section)
{
    // Only the headers and the one section are read: the program's own file is tens of megabytes
    // with its debugging information, and every start reads its version.
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return {};
    in.seekg(0, std::ios::end);
    const auto fileSize = static_cast<std::uint64_t>(in.tellg());
    auto read = [&](std::uint64_t offset, std::uint64_t size) -> std::string {
        // Compared by subtraction, since offset + size from a damaged header could wrap around and
        // seem to fit. It also keeps the allocation below from exceeding the file's size.
        if (offset > fileSize || size > fileSize - offset)
            return {};
        std::string bytes(static_cast<std::size_t>(size), '\0');
        in.seekg(static_cast<std::streamoff>(offset));
        if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
            return {};
        return bytes;
    };
    const std::string ident = read(0, sizeof(Elf64_Ehdr));
    if (ident.size() < sizeof(Elf64_Ehdr) || ident.compare(0, 4, ELFMAG) != 0 || ident[EI_CLASS] != ELFCLASS64)
        return {};
    Elf64_Ehdr eh;
    std::memcpy(&eh, ident.data(), sizeof eh);
    // The index of the name table must lie within the section headers, as header() copies from
    // them without a check.
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shoff == 0 || eh.e_shstrndx >= eh.e_shnum)
        return {};
    const std::string headers = read(eh.e_shoff, std::uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr));
    if (headers.empty())
        return {};
    auto header = [&](std::size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, headers.data() + i * sizeof(Elf64_Shdr), sizeof sh);
        return sh;
    };
    const Elf64_Shdr namesHeader = header(eh.e_shstrndx);
    const std::string names = read(namesHeader.sh_offset, namesHeader.sh_size);
    if (names.size() != namesHeader.sh_size)
        return {};
    for (std::size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sh = header(i);
        if (sh.sh_name >= names.size())
            continue;
        const char* name = names.data() + sh.sh_name;
        const std::size_t max = names.size() - sh.sh_name;
        // strnlen keeps the search for the closing zero inside the name table, and the equal
        // length rules out a mere prefix.
        if (strnlen(name, max) == section.size() && section.compare(0, section.size(), name, section.size()) == 0) {
            // Such a section occupies no bytes in the file, so its offset and size describe
            // nothing to read.
            if (sh.sh_type == SHT_NOBITS)
                return {};
            return read(sh.sh_offset, sh.sh_size);
        }
    }
    return {};
}

std::string ExecutablePath()
{
    char buf[4096];
    // readlink adds no closing zero, so the text is built from the returned count.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

TvlVersionInfo::TvlVersionInfo()
{
    GetInfo(ExecutablePath());
}

TvlVersionInfo::TvlVersionInfo(const std::string& fileName)
{
    GetInfo(fileName);
}

void TvlVersionInfo::reset()
{
    for (std::string* p :
         {&CompanyName, &FileDescription, &FileVersion, &Internalname, &LegalCopyright, &LegalTradeMarks,
          &OriginalFilename, &ProductName, &ProductVersion, &Comments, &MajorVersion, &MinorVersion, &Release, &Build})
        *p = kInfoNotAvailable;
}

void TvlVersionInfo::GetInfo(const std::string& fileName)
{
    ReadBlock(ReadElfSection(fileName, ".rvversion"));
}

// Starts from reset(), so no value of an earlier block survives. It needs two passes over the
// root: the translation gives the key of the string table, yet BuildVersionBlock writes it after
// the strings.
void TvlVersionInfo::ReadBlock(const std::string& b)
{
    reset();
    Node root;
    if (b.empty() || !parseNode(b, 0, b.size(), root))
        return;
    std::string table;
    forChildren(b, root, [&](const Node& n) {
        if (!table.empty() || !sameKey(n.key, "VarFileInfo"))
            return;
        forChildren(b, n, [&](const Node& var) {
            // The first translation wins; its language and code page come in the order in which
            // BuildVersionBlock puts them into the table key.
            if (table.empty() && sameKey(var.key, "Translation") && var.valueBytes >= 4) {
                char t[9];
                std::snprintf(t, sizeof t, "%04x%04x", get16(b, var.valueOffset), get16(b, var.valueOffset + 2));
                table = t;
            }
        });
    });
    if (table.empty())
        return;
    const std::pair<const char*, std::string*> entries[] = {
        {"CompanyName", &CompanyName},           {"FileDescription", &FileDescription},
        {"FileVersion", &FileVersion},           {"InternalName", &Internalname},
        {"LegalCopyright", &LegalCopyright},     {"LegalTradeMarks", &LegalTradeMarks},
        {"OriginalFilename", &OriginalFilename}, {"ProductName", &ProductName},
        {"ProductVersion", &ProductVersion},     {"Comments", &Comments},
    };
    forChildren(b, root, [&](const Node& sfi) {
        if (!sameKey(sfi.key, "StringFileInfo"))
            return;
        forChildren(b, sfi, [&](const Node& st) {
            if (!sameKey(st.key, table))
                return;
            forChildren(b, st, [&](const Node& s) {
                // An entry that is absent keeps the placeholder, and a repeated one overwrites the
                // earlier value.
                for (const auto& [name, target] : entries)
                    if (sameKey(s.key, name))
                        *target = valueText(b, s);
            });
        });
    });
    splitFileVersion();
}

// Runs after FileVersion is filled. A point takes precedence over a comma, and a version with
// neither leaves the four parts at the placeholder.
void TvlVersionInfo::splitFileVersion()
{
    if (FileVersion.empty() || FileVersion == kInfoNotAvailable)
        return;
    char sep;
    if (FileVersion.find('.') != std::string::npos)
        sep = '.';
    else if (FileVersion.find(',') != std::string::npos)
        sep = ',';
    else
        return;
    // Cuts the piece before the next separator off rest and returns it, so the order of the calls
    // decides which part gets which piece.
    auto take = [sep](std::string& rest) {
        const std::size_t p = rest.find(sep);
        if (p == std::string::npos)
            return std::string();
        std::string head = rest.substr(0, p);
        rest = rest.substr(p + 1);
        return head;
    };
    std::string rest = FileVersion;
    const std::size_t p = rest.find(sep);
    MajorVersion = rest.substr(0, p);
    rest = rest.substr(p + 1);
    MinorVersion = take(rest);
    Release = take(rest);
    Build = rest;
}

} // namespace rv
