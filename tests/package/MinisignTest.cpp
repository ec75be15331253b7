// The minisign reader by itself: keys and signatures made by Debian's minisign, read and verified,
// and the texts that are no key or no signature refused with a reason.
#include "SealMaker.h"
#include "package/Minisign.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace rv {
namespace {

using namespace test;

struct Signed {
    MakerKey key;
    TempDir dir{"rvsig"};
    std::string content = "RVIMPORT.INI 0123456789abcdef\n";
    std::string signature;
    explicit Signed(const std::string& comment = "Datenupdate 83")
    {
        dir.write("file", content);
        const auto made
            = RunProgramFile(kMinisign, {"-S", "-s", key.dir.file("maker.sec"), "-m", dir.file("file"), "-t", comment});
        if (made.status != 0)
            throw std::runtime_error(made.output);
        signature = ReadFile(dir.file("file.minisig"));
    }
};

TEST(Minisign, WhatMinisignSignedVerifies)
{
    if (!minisignPresent())
        GTEST_SKIP() << "minisign is not installed";
    const Signed s;
    const MinisignKey key = ParseMinisignKey(s.key.publicKey);
    const MinisignSignature sig = ParseMinisignSignature(s.signature);
    EXPECT_EQ(sig.keyId, key.id);
    EXPECT_EQ(sig.trustedComment, "Datenupdate 83");
    EXPECT_EQ(VerifyMinisign(key, sig, s.content), SignatureCheck::Valid);
    // One byte of the file changed, the trusted comment changed, another maker's key.
    std::string changed = s.content;
    changed[3] ^= 1;
    EXPECT_EQ(VerifyMinisign(key, sig, changed), SignatureCheck::ContentInvalid);
    MinisignSignature comment = sig;
    comment.trustedComment = "Datenupdate 84";
    EXPECT_EQ(VerifyMinisign(key, comment, s.content), SignatureCheck::CommentInvalid);
    const MakerKey other;
    EXPECT_EQ(VerifyMinisign(ParseMinisignKey(other.publicKey), sig, s.content), SignatureCheck::ContentInvalid);
    // A setting of several keys, by commas or blanks.
    const auto keys = ParseMinisignKeys(s.key.publicKey + ", " + other.publicKey + " " + s.key.publicKey);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].id, ParseMinisignKey(other.publicKey).id);
    EXPECT_EQ(KeyIdText(key.id).find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(Minisign, TextsThatAreNoKeyOrNoSignatureAreRefused)
{
    if (!minisignPresent())
        GTEST_SKIP() << "minisign is not installed";
    const Signed s;
    const std::string pub = s.key.publicKey;
    for (const std::string& key :
         {std::string(), std::string("not base64 !"), pub.substr(0, pub.size() - 4), "RW" + pub.substr(2) + "AAAA"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(ParseMinisignKey(key), std::invalid_argument);
    }
    // The signature file's four lines: cut, a line left out, the algorithm changed, bad Base64.
    const std::string& text = s.signature;
    const std::size_t second = text.find('\n') + 1;
    const std::size_t third = text.find('\n', second) + 1;
    std::string otherAlgorithm = text;
    otherAlgorithm[second] = 'X';
    std::string badBase64 = text;
    badBase64[second + 5] = '*';
    for (const std::string& sig : {std::string(), text.substr(0, second), text.substr(0, third),
                                   text.substr(0, second) + text.substr(third), otherAlgorithm, badBase64}) {
        SCOPED_TRACE(sig);
        EXPECT_THROW(ParseMinisignSignature(sig), std::invalid_argument);
    }
}

} // namespace
} // namespace rv
