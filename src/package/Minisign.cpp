/*
 * Turns minisign's Base64 texts into fixed-size keys and signatures and checks content against
 * them. The parsers raise std::invalid_argument for a text of the wrong shape, so VerifyMinisign
 * works on complete structures. It makes up to two Ed25519 checks with the same key: one over the
 * content or its digest, then one over the signature joined to the trusted comment.
 */
#include "package/Minisign.h"

#include "package/SealCrypto.h"
#include "support/ResourceStrings.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace rv {

namespace {

constexpr char kUntrusted[] = "untrusted comment:";
constexpr char kTrusted[] = "trusted comment: ";

// The exact size is checked here, so the callers can copy from fixed offsets without range checks
// of their own.
std::vector<uint8_t> decoded(const std::string& text, std::size_t size, const char* what)
{
    const auto bytes = Base64Decode(text);
    if (!bytes || bytes->size() != size)
        throw std::invalid_argument(str::Format(str::MinisignNotFormat, what));
    return *bytes;
}

// getline leaves the "\r" of a CRLF file on the line, where it would count as part of the trusted
// comment and make the global signature fail.
std::string withoutCarriageReturn(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

std::string KeyIdText(const MinisignKeyId& id)
{
    // minisign reads the eight bytes as a little-endian number and prints it in hex, unpadded.
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // The last byte is the highest and is written first: 2A 01 and six zero bytes give
    // "000000000000012A", cut to "12A" below.
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        text += digits[*it >> 4];
        text += digits[*it & 0xF];
    }
    // printed as a number, without leading zeros
    const auto first = text.find_first_not_of('0');
    // An id of eight zero bytes has no other digit and reads as "0", not as an empty text.
    return first == std::string::npos ? "0" : text.substr(first);
}

MinisignKey ParseMinisignKey(const std::string& base64)
{
    // 42 bytes: 2 for the algorithm, 8 for the key id, 32 for the key.
    const std::vector<uint8_t> bytes = decoded(base64, 42, str::MinisignKeyText);
    if (bytes[0] != 'E' || bytes[1] != 'd')
        throw std::invalid_argument(str::Format(str::MinisignNotEd25519, str::MinisignKeyText));
    MinisignKey key;
    std::copy_n(bytes.begin() + 2, 8, key.id.begin());
    std::copy_n(bytes.begin() + 10, 32, key.key.begin());
    return key;
}

std::vector<MinisignKey> ParseMinisignKeys(const std::string& setting)
{
    std::string spaced = setting;
    // With one kind of separator, "a, b" gives two words and doubled commas give no empty one; an
    // empty setting yields no keys.
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    std::istringstream words(spaced);
    std::vector<MinisignKey> keys;
    for (std::string word; words >> word;) {
        try {
            keys.push_back(ParseMinisignKey(word));
        } catch (const std::invalid_argument& e) {
            // One bad word fails the whole setting; it is appended because the parser does not put
            // it into its message.
            throw std::invalid_argument(std::string(e.what()) + ": " + word);
        }
    }
    return keys;
}

MinisignSignature ParseMinisignSignature(const std::string& text)
{
    std::istringstream in(text);
    std::string lines[4];
    for (std::string& line : lines) {
        if (!std::getline(in, line))
            throw std::invalid_argument(str::MinisignIncomplete);
        line = withoutCarriageReturn(line);
    }
    if (lines[0].rfind(kUntrusted, 0) != 0 || lines[2].rfind(kTrusted, 0) != 0)
        throw std::invalid_argument(str::Format(str::MinisignNotFormat, str::MinisignSignatureFileText));
    const std::vector<uint8_t> signature = decoded(lines[1], 74, str::MinisignSignatureText);
    MinisignSignature parsed;
    if (signature[0] != 'E' || (signature[1] != 'd' && signature[1] != 'D'))
        throw std::invalid_argument(str::Format(str::MinisignNotEd25519, str::MinisignSignatureText));
    parsed.prehashed = signature[1] == 'D';
    std::copy_n(signature.begin() + 2, 8, parsed.keyId.begin());
    std::copy_n(signature.begin() + 10, 64, parsed.signature.begin());
    // The prefix, its blank included, is not part of what is signed.
    parsed.trustedComment = lines[2].substr(std::strlen(kTrusted));
    const std::vector<uint8_t> global = decoded(lines[3], 64, str::MinisignCommentText);
    std::copy(global.begin(), global.end(), parsed.globalSignature.begin());
    return parsed;
}

SignatureCheck VerifyMinisign(const MinisignKey& key, const MinisignSignature& signature, const std::string& content)
{
    bool contentHolds = false;
    if (signature.prehashed) {
        const auto digest = Blake2b512(content);
        contentHolds = Ed25519Verify(key.key, signature.signature, digest.data(), digest.size());
    } else {
        contentHolds = Ed25519Verify(key.key, signature.signature, reinterpret_cast<const uint8_t*>(content.data()),
                                     content.size());
    }
    if (!contentHolds)
        return SignatureCheck::ContentInvalid;
    // The trusted comment is signed together with the signature itself.
    std::string global(signature.signature.begin(), signature.signature.end());
    // The 64 raw bytes come first, without algorithm letters or key id: a comment of 20 characters
    // makes a message of 84 bytes.
    global += signature.trustedComment;
    return Ed25519Verify(key.key, signature.globalSignature, reinterpret_cast<const uint8_t*>(global.data()),
                         global.size())
        ? SignatureCheck::Valid
        : SignatureCheck::CommentInvalid;
}

} // namespace rv
