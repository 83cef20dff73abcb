/*
 * Checks the fixed-size bale records: member records with a six-byte tag, decimal number fields
 * padded with NULs and one-letter flags, and end records that carry a version and a number. It
 * also checks the setters that rewrite those fields in place, and ParseDecimal, which reads a
 * number field back.
 */
#include "stowage/bale_record.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace quenlet::bale;

// Copies `length` raw bytes, NULs included, so the padding after each value is compared too.
std::string Field(const Record& r, std::size_t at, std::size_t length) {
    return std::string(reinterpret_cast<const char*>(r.data()) + at, length);
}

TEST(BaleRecord, MemberRecordFieldsAndZeroes) {
    Record r = BuildMemberRecord({.name = "dir/x.tcl",
                                  .method = Method::Zlib,
                                  .size = 2147483647,
                                  .storedSize = 12,
                                  .mtime = -86400,
                                  .core = true,
                                  .encrypted = false,
                                  .dataOffset = 4096});
    EXPECT_EQ(Field(r, 0, 6), "FILEZL");
    EXPECT_EQ(Field(r, kNameAt, 10), std::string("dir/x.tcl\0", 10));
    EXPECT_EQ(Field(r, kSizeAt, 12), std::string("2147483647\0\0", 12));
    EXPECT_EQ(Field(r, kStoredSizeAt, 12), std::string("12\0\0\0\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(Field(r, kMtimeAt, 12), std::string("-86400\0\0\0\0\0\0", 12));
    EXPECT_EQ(r[kCoreFlagAt], 'C');
    EXPECT_EQ(r[kCryptFlagAt], 0);
    EXPECT_EQ(Field(r, kDataOffsetAt, 5), std::string("4096\0", 5));
    // Everything from byte 184 to the end stays zero, and so does the name field past "dir/x.tcl"
    // up to kSizeAt.
    for (std::size_t i = 184; i < kRecordSize; ++i) EXPECT_EQ(r[i], 0) << i;
    for (std::size_t i = kNameAt + 9; i < kSizeAt; ++i) EXPECT_EQ(r[i], 0) << i;
}

TEST(BaleRecord, StoredMethodAndFullNameField) {
    std::string name(128, 'n');
    // A 128-character name fills its field with no terminating NUL; omitted fields give a stored,
    // unflagged member of size 0, written as "0".
    Record r = BuildMemberRecord({.name = name, .encrypted = true});
    EXPECT_EQ(Field(r, 0, 6), "FILE00");
    EXPECT_EQ(Field(r, kNameAt, 128), name);
    EXPECT_EQ(Field(r, kSizeAt, 2), std::string("0\0", 2));
    EXPECT_EQ(r[kCoreFlagAt], 0);
    EXPECT_EQ(r[kCryptFlagAt], 'E');
}

TEST(BaleRecord, StoredSizeRewriteClearsOldDigits) {
    Record r = BuildMemberRecord({.name = "a", .storedSize = 123456789});
    // Rewriting 123456789 as 7 must clear the eight old digits, or the field would read 723456789.
    SetStoredSize(r, 7);
    EXPECT_EQ(Field(r, kStoredSizeAt, 12), std::string("7\0\0\0\0\0\0\0\0\0\0\0", 12));
}

TEST(BaleRecord, EndRecordAndCheckText) {
    Record r = BuildEndRecord("02", 1000);
    EXPECT_TRUE(IsEndRecord(r));
    EXPECT_FALSE(IsMemberRecord(r));
    EXPECT_EQ(Field(r, 0, 11), std::string("BALE021000\0", 11));
    std::string longText(70, 'p');
    // Text longer than 64 bytes is cut to 64 and the next byte stays 0; the shorter "ab" then
    // clears the 'p's left by the first call.
    SetCheckText(r, longText);
    EXPECT_EQ(Field(r, kCheckTextAt, 64), longText.substr(0, 64));
    EXPECT_EQ(r[kCheckTextAt + 64], 0);
    SetCheckText(r, "ab");
    EXPECT_EQ(Field(r, kCheckTextAt, 3), std::string("ab\0", 3));
    EXPECT_EQ(r[kCheckTextAt + 63], 0);
}

TEST(BaleRecord, ParseDecimal) {
    auto parse = [](std::string text) {
        return ParseDecimal(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    };
    // Parsing stops at the first NUL or non-digit, so "0x10" gives 0 and "12ab" gives 12; a
    // leading minus is kept, and an overflowing value gives nullopt.
    EXPECT_EQ(parse(std::string("1234\0\0", 6)), 1234);
    EXPECT_EQ(parse(std::string("\0\0\0", 3)), 0);
    EXPECT_EQ(parse("-17"), -17);
    EXPECT_EQ(parse("0x10"), 0);
    EXPECT_EQ(parse("12ab"), 12);
    EXPECT_EQ(parse("99999999999999999999999"), std::nullopt);
}

}  // namespace
