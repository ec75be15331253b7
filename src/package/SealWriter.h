#pragma once
// The maker's side of a seal: the manifest of a package folder, written beside its RVIMPORT.INI
// for the maker to sign with minisign. The program never holds a secret key.
#include "package/PackageModel.h"
#include "package/SealCheck.h"
#include "package/SealManifest.h"

#include <optional>
#include <string>

namespace rv {

// The manifest of the package as it lies: its versions, the expiry date, and every file of the
// package (FilesOfPackage) with its size and SHA-256, each read once.
SealManifest ManifestOf(const UpdatePackage& package, std::optional<std::string> expires,
                        const SealProgress& progress = {});

// Writes RVIMPORT.SEAL into the package folder, whole or not at all (a temporary file renamed), and
// removes a signature left from an earlier seal, which cannot sign this one. true when it removed one.
bool WriteSeal(const std::string& packageDir, const SealManifest& manifest);

} // namespace rv
