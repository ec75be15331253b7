#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace rv {

// One finding of the check of a package: an error is what would make the run (as the unattended
// mode gives it) fail, or not load what the package's files hold; a note is everything else worth a
// look.
struct PackageFinding {
    std::string file;
    int line = 0;   // from 1; 0 for the file as a whole
    int column = 0; // of a data line's field, from 1; 0 for none
    bool error = true;
    std::string message;
};

// Checks an update package without any database, through the package model the run reads: the
// package file and every description file, their lists, entries and names as the run uses them,
// every data file's lines with each field list that loads it (numbers that do not convert or that
// the lenient conversion changes, NUL bytes, short lines), and every update.sql as the runner splits it.
std::vector<PackageFinding> CheckPackage(const std::string& packageDir);

// Prints the findings as "FILE:LINE[:COLUMN]: Fehler|Hinweis: message" and a closing count; returns the
// exit status: 0 without errors, 1 with.
int ReportPackageCheck(const std::vector<PackageFinding>& findings, std::FILE* out);
// The findings as one JSON object: status, counts and every finding with file, line, column, kind
// ("Fehler" or "Hinweis") and text.
std::string PackageCheckJson(const std::vector<PackageFinding>& findings, int status);

} // namespace rv
