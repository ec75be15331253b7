#pragma once
// The counts a package maker would otherwise type by hand: every list's COUNT line (the package
// file's versions, each description's editions, groups and field lists) and each group's record
// count (the lines its data files hold, which the window's overall bar counts on). They are
// written as the files hold them, changing no other byte; each file that changes keeps its old
// text beside it as FILE.bak.
#include <string>
#include <vector>

namespace rv {

struct CountFix {
    std::string file; // as shown (the file on disk)
    int line = 0;
    std::string before, after; // the line's text, Latin-1 as the file holds it
};

// Raises EFileError when a file cannot be read or written; a package file that cannot be read is
// the check's to report, and changes nothing.
std::vector<CountFix> FixPackageCounts(const std::string& packageDir);

} // namespace rv
