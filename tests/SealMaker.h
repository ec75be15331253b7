#pragma once
// A maker's side of a sealed package in the tests: a key pair made by Debian's minisign in the
// test's own folder, the seal written by the program and signed by minisign.
#include "ProgramRunner.h"
#include "TestDatabase.h"
#include "WizardHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace rv::test {

inline constexpr const char* kMinisign = "/usr/bin/minisign";

// A maker's key pair, made by minisign itself in the test's own folder, without a password.
struct MakerKey {
    TempDir dir{"rvkey"};
    std::string publicKey; // the Base64 line of the ".pub" file, as [Package] TrustedKeys takes it
    MakerKey()
    {
        const auto made
            = RunProgramFile(kMinisign, {"-G", "-W", "-f", "-p", dir.file("maker.pub"), "-s", dir.file("maker.sec")});
        if (made.status != 0)
            throw std::runtime_error("minisign -G: " + made.output);
        std::istringstream pub(ReadFile(dir.file("maker.pub")));
        std::getline(pub, publicKey); // the untrusted comment
        std::getline(pub, publicKey);
    }
    ProgramResult sign(const TestPackage& package, const std::string& comment = "Datenupdate 83") const
    {
        return RunProgramFile(kMinisign,
                              {"-S", "-s", dir.file("maker.sec"), "-m", package.path("RVIMPORT.SEAL"), "-t", comment});
    }
    bool verifies(const TestPackage& package) const
    {
        return RunProgramFile(kMinisign, {"-V", "-p", dir.file("maker.pub"), "-m", package.path("RVIMPORT.SEAL")})
                   .status
            == 0;
    }
};

inline bool minisignPresent()
{
    return std::filesystem::exists(kMinisign);
}

// Seals the package with the program and signs it with the key.
inline void sealAndSign(const TestPackage& package, const MakerKey& key, const std::vector<std::string>& more = {})
{
    std::vector<std::string> args{"--seal-package", package.folder()};
    args.insert(args.end(), more.begin(), more.end());
    const auto sealed = RunProgram(args);
    ASSERT_EQ(sealed.status, 0) << sealed.output;
    ASSERT_NE(sealed.output.find("minisign -Sm '" + package.path("RVIMPORT.SEAL") + "'"), std::string::npos)
        << sealed.output;
    const auto signature = key.sign(package);
    ASSERT_EQ(signature.status, 0) << signature.output;
}

} // namespace rv::test
