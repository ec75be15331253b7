#pragma once
#include "package/PackageFindings.h"

#include <functional>

namespace rv {

// The package file's own structure as the run reads it: its sections, the version list and every
// version entry (fields, number, order). A package file with damage here cannot be trusted to list
// what the maker shipped (a download cut short, bytes that are no profile file): the version gate
// refuses it as unreadable, and the package check reports it. What the profile rules read in a
// defined way (a key skipped, versions out of order or never pending) is a note for the maker. `eachVersion` is called for every
// entry whose number is usable, in key order, for a caller that goes on into its description.
void CheckPackageFile(const UpdatePackage& package, FindingList& findings,
                      const std::function<void(const VersionEntry&)>& eachVersion = {});

} // namespace rv
