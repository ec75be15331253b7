#pragma once
// The cryptography of a package's seal, all of it from OpenSSL's libcrypto: SHA-256 of the files,
// BLAKE2b-512 of a prehashed signature's message, Ed25519 to verify, Base64 of the key and signature
// texts. Nothing here is written by hand.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rv {

// Called with the bytes read so far of one file.
using BytesRead = std::function<void(uint64_t)>;

// The SHA-256 of the file's contents, in lower-case hex; reads the file once. A file that cannot
// be opened or read raises EFileError naming it.
// Called with each piece of the bytes read, in order: the copy made of exactly what was hashed.
using BytesCopied = std::function<void(const unsigned char* data, std::size_t size)>;
std::string Sha256OfFile(const std::string& path, const BytesRead& onRead = {}, const BytesCopied& copy = {});

// The BLAKE2b-512 of the bytes (the hash minisign signs in its prehashed signatures).
std::array<uint8_t, 64> Blake2b512(const std::string& bytes);

// Whether the Ed25519 signature of the message holds for the public key.
bool Ed25519Verify(const std::array<uint8_t, 32>& publicKey, const std::array<uint8_t, 64>& signature,
                   const uint8_t* message, std::size_t size);

// The bytes of a Base64 text without line breaks; nullopt for a text that is no Base64.
std::optional<std::vector<uint8_t>> Base64Decode(const std::string& text);

} // namespace rv
