#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace rv {

// One finding of the check of a package: an error is what would make the run fail or lose data, a
// note what the run accepts but the package's maker may not have meant.
struct PackageFinding {
    std::string file;
    int line = 0; // from 1; 0 for the file as a whole
    bool error = true;
    std::string message;
};

// Checks an update package without any database, through the same readers and path rules as the
// run: the package file and every description file decode and have their sections, list counts
// agree with the keys, version numbers and file ids are whole numbers, every listed folder and
// file exists inside the package, field descriptors are numbers with sane columns, every data
// file's lines are read once (empty files, NUL bytes, numbers that do not convert, lines shorter
// than the last field), and every update.sql splits cleanly.
std::vector<PackageFinding> CheckPackage(const std::string& packageDir);

// Prints the findings as "FILE:LINE: Fehler|Hinweis: message" and a closing count; returns the
// exit status: 0 without errors, 1 with.
int ReportPackageCheck(const std::vector<PackageFinding>& findings, std::FILE* out);

} // namespace rv
