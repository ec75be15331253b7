#pragma once
// The seal's manifest "RVIMPORT.SEAL": a plain text a maker signs with minisign and anybody can
// read. Its first line names the format; then the package's versions, an optional expiry date and
// one line per file with its SHA-256, its size and its path inside the package folder:
//
//   rvimport-seal 1
//   versions 1001 1002
//   expires 2027-06-30
//   file 9f86d08…(64 hex) 10230 RVIMPORT.INI
//   file 3a7bd3e…(64 hex) 551200 V1001/HERST.TXT
//
// The path is the rest of its line, with "/" between folders, as the names stand on disk.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rv {

inline constexpr char kSealFile[] = "RVIMPORT.SEAL";
inline constexpr char kSealSignatureFile[] = "RVIMPORT.SEAL.minisig";

struct SealedFile {
    std::string path; // relative to the package folder
    uint64_t size = 0;
    std::string sha256; // lower-case hex
};

struct SealManifest {
    std::vector<std::string> versions; // the version numbers, as the package file lists them
    std::optional<std::string> expires; // YYYY-MM-DD: the last day the seal holds
    std::vector<SealedFile> files;
};

std::string WriteSealManifest(const SealManifest& manifest);

// std::invalid_argument naming the line for a text that is no manifest of this format, or that
// names a path outside the package folder.
SealManifest ParseSealManifest(const std::string& text);

// Whether the text is a date YYYY-MM-DD.
bool IsSealDate(const std::string& text);
// Today in local time, as YYYY-MM-DD: a seal whose expiry date is before it holds no more.
std::string TodaysSealDate();

} // namespace rv
