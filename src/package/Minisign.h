#pragma once
// The minisign formats a maker signs a package's seal with: the public key (one Base64 line) and
// the detached signature file (untrusted comment, signature, trusted comment, and the global
// signature over the signature and the trusted comment). The program only verifies; it never
// holds a secret key.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rv {

using MinisignKeyId = std::array<uint8_t, 8>;

// The key id as minisign prints it: upper-case hex digits of a number, without leading zeros.
std::string KeyIdText(const MinisignKeyId& id);

struct MinisignKey {
    MinisignKeyId id{};
    std::array<uint8_t, 32> key{};
};

// A public key from its Base64 line (what minisign writes after the untrusted comment of its
// ".pub" file). std::invalid_argument for a text that is no minisign public key.
MinisignKey ParseMinisignKey(const std::string& base64);

// The keys of a setting: Base64 lines separated by commas or blanks.
std::vector<MinisignKey> ParseMinisignKeys(const std::string& setting);

struct MinisignSignature {
    bool prehashed = false; // "ED": the BLAKE2b-512 of the file is signed, not the file
    MinisignKeyId keyId{};
    std::array<uint8_t, 64> signature{};
    std::string trustedComment;
    std::array<uint8_t, 64> globalSignature{};
};

// A signature file's text. std::invalid_argument naming what is wrong.
MinisignSignature ParseMinisignSignature(const std::string& text);

enum class SignatureCheck {
    Valid,
    ContentInvalid, // the signed file is not what the key signed
    CommentInvalid, // the file is, but the trusted comment was changed
};

SignatureCheck VerifyMinisign(const MinisignKey& key, const MinisignSignature& signature, const std::string& content);

} // namespace rv
