#pragma once
// The findings of the package check, as the tests look at them.
#include "import/PackageCheck.h"
#include "support/TextDecoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace rv::test {

// The findings, one per line, for a failing assertion's message.
inline std::string Shown(const std::vector<PackageFinding>& findings)
{
    std::string text;
    for (const auto& f : findings)
        text += f.file + ":" + std::to_string(f.line) + (f.error ? " Fehler " : " Hinweis ") + f.message + "\n";
    return text;
}

// Every message is UTF-8 once: no Latin-1 byte left, none converted twice ("Ã¼" for "ü").
inline void ExpectEncodedOnce(const std::vector<PackageFinding>& findings)
{
    for (const PackageFinding& f : findings) {
        EXPECT_EQ(f.message.find("\xC3\x83"), std::string::npos) << f.message;
        EXPECT_EQ(f.message.find("\xC3\x82"), std::string::npos) << f.message;
        EXPECT_TRUE(IsValidUtf8(f.message)) << f.message;
    }
}

// A finding in the file whose name ends so, at the line (any line: -1), of the kind, whose message
// holds the part.
inline bool HasFinding(const std::vector<PackageFinding>& findings, const std::string& fileEnd, int line, bool error,
                       const std::string& part)
{
    return std::any_of(findings.begin(), findings.end(), [&](const PackageFinding& f) {
        return f.file.size() >= fileEnd.size()
            && f.file.compare(f.file.size() - fileEnd.size(), fileEnd.size(), fileEnd) == 0
            && (line < 0 || f.line == line) && f.error == error && f.message.find(part) != std::string::npos;
    });
}

} // namespace rv::test
