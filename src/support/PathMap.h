#pragma once
#include <string>

namespace rv {

// Update packages are made on Windows: their names use backslashes and may differ in letter case
// from the files on disk. Every file the core opens passes through here: each "\" becomes "/",
// and where the exact path does not exist each component is matched without regard to case and to
// the encoding of its name (Latin-1 in the package, UTF-8 or Latin-1 on disk).
std::string MapPath(const std::string& path);
// Whether the path, mapped, with ".." and symbolic links resolved, lies inside the folder (judged
// the same way); for a path that does not exist, as far as it does.
bool IsInsideFolder(const std::string& path, const std::string& folder);
bool FileExists(const std::string& path);

// A folder whose files are shown to the person under another folder's name: the checked copy of a
// sealed package, which the run reads, shown as the package folder the person knows. Both are
// paths on disk; an empty `copy` ends it. Process-wide, any thread.
void ShowFolderAs(const std::string& copy, const std::string& shown);
// A path on disk as the person is shown it (see ShowFolderAs); the path itself otherwise.
std::string ShownPath(const std::string& diskPath);

} // namespace rv
