/*
 * Computes the hashes and checks the signatures behind a package seal, using OpenSSL's EVP
 * interface. File content goes through a streaming SHA-256 that can hand each block to a copier as
 * it is hashed; in-memory bytes go through BLAKE2b, an Ed25519 check and a Base64 decoder. The
 * functions share no state, and OpenSSL objects sit in owning pointers, so an exception on the way
 * out still frees them.
 */
#include "package/SealCrypto.h"

#include "support/Errors.h"
#include "support/FileHandle.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace rv {

namespace {

struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextFree>;

// Raises a plain Exception, which checkInto in SealCheck.cpp does not catch: a digest OpenSSL
// cannot provide ends the check instead of marking the seal broken.
MdContext newDigest(const EVP_MD* kind)
{
    MdContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), kind, nullptr) != 1)
        throw Exception("OpenSSL: digest not available");
    return context;
}

// High half of the byte first, in lower case: 0xAF gives "af". SealCheck compares this text
// exactly with the seal's.
std::string hex(const unsigned char* bytes, unsigned size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (unsigned i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

} // namespace

std::string Sha256OfFile(const std::string& path, const BytesRead& onRead, const BytesCopied& copy)
{
    // Not blocking on a FIFO put in a file's place, and only a regular file is read.
    const FileDescriptor file(::open(MapPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid())
        throw EFileError(str::Format(str::SealFileUnreadable, path, std::strerror(errno)));
    // Asked of the open descriptor, not the path, so the file tested is the one read below.
    struct stat st;
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFileError(str::Format(str::SealFileUnreadable, path, std::strerror(EINVAL)));
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const MdContext context = newDigest(EVP_sha256());
    std::vector<unsigned char> buffer(1 << 20);
    uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        // A signal came before any byte was read; the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EFileError(str::Format(str::SealFileUnreadable, path, std::strerror(errno)));
        if (got == 0)
            break;
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
        // The copier gets the block just hashed, before the buffer is refilled, so copy and hash
        // cannot differ. An empty file reaches neither callback.
        if (copy)
            copy(buffer.data(), static_cast<std::size_t>(got));
        total += static_cast<uint64_t>(got);
        if (onRead)
            onRead(total);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_DigestFinal_ex(context.get(), digest, &size);
    return hex(digest, size);
}

std::array<uint8_t, 64> Blake2b512(const std::string& bytes)
{
    const MdContext context = newDigest(EVP_blake2b512());
    EVP_DigestUpdate(context.get(), bytes.data(), bytes.size());
    std::array<uint8_t, 64> digest{};
    unsigned size = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &size);
    return digest;
}

bool Ed25519Verify(const std::array<uint8_t, 32>& publicKey, const std::array<uint8_t, 64>& signature,
                   const uint8_t* message, std::size_t size)
{
    // Ed25519 does its own hashing, so no digest is named below.
    const std::unique_ptr<EVP_PKEY, KeyFree> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    const MdContext context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match; 0 and negative error results both count as a failed check.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message, size) == 1;
}

std::optional<std::vector<uint8_t>> Base64Decode(const std::string& text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(text.size() / 4 * 3);
    const int size = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
    if (size < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t padding = 0;
    // "QUI=" decodes to 3 bytes, the last a filler zero; one "=" is counted, leaving the 2 bytes
    // "AB".
    for (auto it = text.rbegin(); it != text.rend() && *it == '=' && padding < 2; ++it)
        ++padding;
    bytes.resize(static_cast<std::size_t>(size) - padding);
    return bytes;
}

} // namespace rv
