// Digest digits in the six bases and the descriptor scan.
#include "commands/sha1_text.h"

#include <gtest/gtest.h>

namespace {

using namespace quenlet::commands::sha1;

Digest AbcDigest() {
    const std::string abc = "abc";
    return Hash({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}, CompressBlocksPortable);
}

TEST(Sha1Text, DigestInEveryBase) {
    const Digest abc = AbcDigest();
    EXPECT_EQ(DigestText(abc, 4), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(DigestText(abc, 5), "l6cjsdi70q0mlehu4longk62died1m4t");
    EXPECT_EQ(DigestText(abc, 6), "aCpfzp71E5GKzUBsnxgMCOsQdyt");
    const std::size_t lengths[] = {160, 80, 54, 40, 32, 27};
    for (int b = 1; b <= 6; ++b) EXPECT_EQ(DigestText(abc, b).size(), lengths[b - 1]) << b;
}

TEST(Sha1Text, ExtremeDigestsUseFirstAndLastDigits) {
    Digest zeros{};
    Digest ones;
    ones.fill(0xff);
    EXPECT_EQ(DigestText(zeros, 6), std::string(27, '0'));
    // 160 = 26 * 6 + 4: the first digit holds only four bits.
    EXPECT_EQ(DigestText(ones, 6), "f" + std::string(26, ','));
    // 160 = 53 * 3 + 1: the first octal digit holds one bit.
    EXPECT_EQ(DigestText(ones, 3), "1" + std::string(53, '7'));
    EXPECT_EQ(DigestText(ones, 1), std::string(160, '1'));
    EXPECT_EQ(DigestText(ones, 5), std::string(32, 'v'));
}

TEST(Sha1Text, DescriptorNames) {
    EXPECT_EQ(DescriptorName(1), "sha11");
    EXPECT_EQ(DescriptorName(12), "sha112");
}

TEST(Sha1Text, ScanReadsLikeTheFormatSha1Int) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"sha11", 1},
        {"sha12extra", 2},
        {"sha10", 0},
        {"sha1-1", -1},
        {"sha1x", {}},
        {"sha1", {}},
        {"SHA11", {}},
        {"sha 1", {}},
        {"sha1 7", 7},
        {"sha1+3", 3},
        {"sha1-", {}},
        {"sha199999999999", {}},
        {"sha12147483647", 2147483647},
        {"sha1-2147483648", -2147483648LL},
    };
    for (const Case& c : cases) EXPECT_EQ(ScanDescriptor(c.text), c.expected) << c.text;
}

}  // namespace
