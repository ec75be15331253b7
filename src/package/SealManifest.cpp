/*
 * Turns a seal manifest into its line-based text and back, and supplies the date rules its expiry
 * line needs. The writer puts out the values as they are given; the parser does the checking, so
 * that a manifest it returns has well-formed hashes, sizes, dates and inner paths. A refusal
 * inside the parser goes through one helper that throws with the line number.
 */
#include "package/SealManifest.h"

#include "support/ResourceStrings.h"

#include <algorithm>
#include <ctime>
#include <cctype>
#include <sstream>

namespace rv {

namespace {

constexpr char kFormatLine[] = "rvimport-seal 1";

bool isHex64(const std::string& text)
{
    // Upper-case digits are refused: a hash has one spelling, the lower-case one Sha256OfFile
    // gives.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
           });
}

// A sealed path must stay inside the package folder: no root, no "..", no empty part.
bool isInnerPath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos)
        return false;
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');)
        if (part.empty() || part == "." || part == "..")
            return false;
    // getline yields no empty part after a final "/", so "V1001/" passes the loop and is caught
    // only here.
    return path.back() != '/' && path.find('\0') == std::string::npos;
}

[[noreturn]] void bad(int line, const std::string& what)
{
    throw std::invalid_argument(str::Format(str::SealManifestBad, std::to_string(line), what));
}

} // namespace

bool IsSealDate(const std::string& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    // The digit check above must come first, as it keeps stoi from throwing; "2027-06-30" gives 6
    // and 30.
    const int month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::string WriteSealManifest(const SealManifest& manifest)
{
    std::string text = std::string(kFormatLine) + "\nversions";
    for (const std::string& version : manifest.versions)
        text += " " + version;
    text += "\n";
    if (manifest.expires)
        text += "expires " + *manifest.expires + "\n";
    for (const SealedFile& file : manifest.files)
        text += "file " + file.sha256 + " " + std::to_string(file.size) + " " + file.path + "\n";
    return text;
}

// After the format line the order is free. A second "versions" or "expires" line fails its branch
// condition and ends as an unknown line, while empty lines are skipped but counted.
SealManifest ParseSealManifest(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kFormatLine)
        bad(1, str::SealManifestFormat);
    SealManifest manifest;
    bool versions = false;
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "versions" && !versions) {
            versions = true;
            for (std::string version; words >> version;)
                manifest.versions.push_back(version);
        } else if (word == "expires" && !manifest.expires) {
            std::string date, rest;
            if (!(words >> date) || !IsSealDate(date) || (words >> rest))
                bad(number, str::SealManifestDate);
            manifest.expires = date;
        } else if (word == "file") {
            SealedFile file;
            std::string size;
            if (!(words >> file.sha256 >> size) || !isHex64(file.sha256) || size.empty()
                || !std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; })
                || size.size() > 19)
                bad(number, str::SealManifestFileLine);
            // At most 19 digits reach this point, and 9999999999999999999 is below 2^64, so stoull
            // cannot overflow.
            file.size = std::stoull(size);
            words.get(); // the one blank before the path
            // Reading to the end of the line, not by word, keeps the blanks in a name such as
            // "V1001/MY FILE.TXT".
            std::getline(words, file.path);
            if (!isInnerPath(file.path))
                bad(number, str::SealManifestPath);
            manifest.files.push_back(std::move(file));
        } else if (!line.empty()) {
            bad(number, str::SealManifestUnknownLine);
        }
    }
    // The line itself is required, but it may list nothing; the error names the last line read.
    if (!versions)
        bad(number, str::SealManifestNoVersions);
    return manifest;
}

// Zero-padded with the year first, so two such dates compare as plain strings in calendar order.
std::string TodaysSealDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace rv
