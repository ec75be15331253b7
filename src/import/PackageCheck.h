#pragma once
#include "package/PackageFindings.h"

#include "support/Json.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace rv {

// Checks an update package without any database, through the package model the run reads: the
// package file and every description file, their lists, entries and names as the run uses them,
// every data file's lines with each field list that loads it (numbers that do not convert or that
// the lenient conversion changes, NUL bytes, short lines), and every update.sql as the runner splits it.
std::vector<PackageFinding> CheckPackage(const std::string& packageDir);

// Prints the findings as "FILE:LINE[:COLUMN]: Fehler|Hinweis: message" and a closing count; returns the
// exit status: 0 without errors, 1 with.
int ReportPackageCheck(const std::vector<PackageFinding>& findings, std::FILE* out);
// The findings as one JSON object: status, counts and every finding with file, line, column, kind
// ("error" or "note"; the lines for the person say Fehler and Hinweis) and text.
// `more`: keys of the caller's own (the seal).
std::string PackageCheckJson(const std::vector<PackageFinding>& findings, int status,
                             const std::function<void(JsonWriter&)>& more = {});

} // namespace rv
