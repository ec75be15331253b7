/*
 * Builds the manifest of a package folder and puts it in place as the seal. ManifestOf hashes the
 * package's files and stops with EFileError at a name the manifest could not carry; WriteSeal
 * writes the text to a temporary file, renames it over the old seal and then removes the old
 * signature.
 */
#include "package/SealWriter.h"

#include "package/PackageFiles.h"
#include "package/SealCrypto.h"
#include "support/Errors.h"
#include "support/FileHandle.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace rv {

SealManifest ManifestOf(const UpdatePackage& package, std::optional<std::string> expires, const SealProgress& progress)
{
    SealManifest manifest;
    manifest.expires = std::move(expires);
    for (const VersionEntry& version : package.Versions())
        manifest.versions.push_back(version.number.Text());
    const std::vector<std::string> files = FilesOfPackage(package);
    // The sizes are added up beforehand only to give progress its total; the sizes in the manifest
    // come from the reading itself.
    uint64_t total = 0, done = 0;
    for (const std::string& file : files)
        total += std::filesystem::file_size(file);
    for (const std::string& file : files) {
        const std::string inside = PathInPackage(file, package.Folder());
        if (inside.empty())
            throw EFileError(str::Format(str::SealOutsidePackage, file));
        // The manifest has a line per file: a name with a line break could not stand in it.
        if (inside.find_first_of("\r\n") != std::string::npos)
            throw EFileError(str::Format(str::SealNameWithBreak, file));
        // The size starts at 0 and follows the bytes hashed, so size and hash describe the same
        // reading. An empty file brings no call and keeps 0.
        SealedFile sealed{inside, 0, {}};
        sealed.sha256 = Sha256OfFile(file, [&](uint64_t read) {
            sealed.size = read;
            if (progress)
                progress(done + read, total);
        });
        done += sealed.size;
        manifest.files.push_back(std::move(sealed));
    }
    return manifest;
}

bool WriteSeal(const std::string& packageDir, const SealManifest& manifest)
{
    // The name is appended directly, so packageDir has to end in a separator.
    const std::string target = MapPath(packageDir + kSealFile);
    const std::string temporary = target + ".tmp";
    const std::string text = WriteSealManifest(manifest);
    {
        FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        // The data is flushed to disk before the rename, so that the seal's name does not come to
        // stand for a half-written file after a crash.
        if (!file.valid() || !WriteAll(file.get(), text.data(), text.size()) || ::fsync(file.get()) != 0
            || file.close() != 0) {
            // Copied first, since the remove below may change errno.
            const std::string cause = std::strerror(errno);
            std::remove(temporary.c_str());
            throw EFileError(str::Format(str::SealNotWritten, target, cause));
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const std::string cause = std::strerror(errno);
        std::remove(temporary.c_str());
        throw EFileError(str::Format(str::SealNotWritten, target, cause));
    }
    // Done last, so a failed write leaves the earlier seal and its signature together.
    return std::remove(MapPath(packageDir + kSealSignatureFile).c_str()) == 0;
}

} // namespace rv
