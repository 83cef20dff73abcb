/*
 * Tests the fixed 256-byte records of the bale format. These are 12-byte decimal text number
 * fields, member records tagged "FILE" plus a method code, end records tagged "BALE" plus a
 * version and a first-record offset, and the scans that find an end record in a window or in front
 * of NUL padding. Each number is read two ways: ReadNumber works like strtol with automatic base,
 * and ReadDecimal reads plain decimal. ReadsAlike and NumbersReadAlike report fields where the two
 * readings differ. Records made by BuildMemberRecord and BuildEndRecord are checked byte by byte
 * and then parsed back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "formats/bale/records.h"

namespace {

using namespace quenlet::bale;

// Copies raw bytes with their NULs, so padding can be compared exactly.
std::string Field(const Record& r, std::size_t at, std::size_t length) {
    return std::string(reinterpret_cast<const char*>(r.data()) + at, length);
}

void Put(Record& r, std::size_t at, const std::string& text) {
    std::memcpy(r.data() + at, text.data(), text.size());
}

// A 12-byte number field holding `text`, NUL-padded.
std::array<unsigned char, kNumberSize> NumberField(const std::string& text) {
    // Value-initialised, so shorter text leaves NUL padding. Text longer than 12 bytes is cut to
    // the field.
    std::array<unsigned char, kNumberSize> field{};
    std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
    return field;
}

// A negative time and both flags set exercise the sign and both flag bytes.
MemberRecord SampleMember() {
    return {.method = Method::Zlib,
            .name = "lib/tcl/init.tcl",
            .uncompressedSize = 300,
            .storedSize = 120,
            .time = -5,
            .core = true,
            .encrypted = true,
            .dataOffset = 4096};
}

// --- number fields

TEST(BaleNumberField, ReaderReadsLikeStrtolWithAutomaticBase) {
    // Empty text reads 0. A leading space and '+' are accepted, "0x" means hex and a leading zero
    // means octal. Reading stops at the first bad character, and values outside 32 bits clamp to
    // the int32 limits, so "99999999999" gives 2147483647.
    const std::pair<std::string, std::int64_t> cases[] = {
        {"123", 123},
        {"0", 0},
        {"", 0},
        {" 42", 42},
        {"-17", -17},
        {"0x1F", 31},
        {"010", 8},
        {"12abc", 12},
        {"abc", 0},
        {"+9", 9},
        {"2147483647", 2147483647},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483648LL},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ReadNumber(NumberField(text)), value) << text;
}

TEST(BaleNumberField, ReaderStopsAtTheEndOfAFieldWithoutNul) {
    const std::string digits = "123456789012345";
    // Only 4 bytes are handed over, so reading stops after "1234" although more digits follow in
    // memory.
    EXPECT_EQ(ReadNumber(Bytes(reinterpret_cast<const unsigned char*>(digits.data()), 4)), 1234);
}

TEST(BaleNumberField, PlainDecimalReading) {
    // Plain decimal takes no whitespace, no '+' and no base prefix. "0x10" stops at 'x' and gives
    // 0, "010" is ten, and " 42" and "+9" give 0.
    const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
        {"1234", 1234}, {"", 0}, {"-17", -17}, {"0x10", 0}, {"010", 10}, {"12ab", 12}, {" 42", 0}, {"+9", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ReadDecimal(NumberField(text)), value) << text;
    // Twenty-three nines overflow, and ReadDecimal then gives nullopt rather than a clamped value.
    const std::string huge = "99999999999999999999999";
    EXPECT_EQ(ReadDecimal(Bytes(reinterpret_cast<const unsigned char*>(huge.data()), huge.size())),
              std::nullopt);
}

TEST(BaleNumberField, BothReadingsAgreeOnlyOnPlainDecimal) {
    // "12ab" counts as alike because both readers stop at 'a' with 12. "2147483648" does not,
    // because the automatic reader clamps it to 2147483647.
    const std::pair<std::string, bool> cases[] = {
        {"0", true},    {"", true},      {"4096", true},        {"-86400", true},       {"2147483647", true},
        {"12ab", true}, {"0x10", false}, {"010", false},        {"0X1f", false},        {" 42", false},
        {"+9", false},  {"\t7", false},  {"2147483648", false}, {"-2147483649", false},
    };
    for (const auto& [text, alike] : cases) EXPECT_EQ(ReadsAlike(NumberField(text)), alike) << text;
}

TEST(BaleNumberField, WhatFitsTwelveBytes) {
    // At most 11 characters fit, sign included: 99999999999 has 11 digits and fits, 100000000000
    // has 12 and does not, and -99999999999 has 12 characters and does not.
    EXPECT_TRUE(FitsNumberField(99999999999LL));
    EXPECT_FALSE(FitsNumberField(100000000000LL));
    EXPECT_TRUE(FitsNumberField(-9999999999LL));
    EXPECT_FALSE(FitsNumberField(-99999999999LL));
    EXPECT_TRUE(FitsNumberField(0));
}

// --- member records

TEST(BaleMemberRecord, BuildWritesEveryFieldAndZeroesTheRest) {
    // 2147483647 is the largest 32-bit value, and -86400 checks that the minus sign is written.
    const Record r = BuildMemberRecord({.method = Method::Zlib,
                                        .name = "dir/x.tcl",
                                        .uncompressedSize = 2147483647,
                                        .storedSize = 12,
                                        .time = -86400,
                                        .core = true,
                                        .encrypted = false,
                                        .dataOffset = 4096});
    // The tag and the two-letter method code share the first six bytes.
    EXPECT_EQ(Field(r, 0, 6), "FILEZL");
    EXPECT_EQ(Field(r, kNameAt, 10), std::string("dir/x.tcl\0", 10));
    EXPECT_EQ(Field(r, kSizeAt, 12), std::string("2147483647\0\0", 12));
    EXPECT_EQ(Field(r, kStoredSizeAt, 12), std::string("12\0\0\0\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(Field(r, kTimeAt, 12), std::string("-86400\0\0\0\0\0\0", 12));
    EXPECT_EQ(r[kCoreFlagAt], 'C');
    EXPECT_EQ(r[kCryptFlagAt], 0);
    EXPECT_EQ(Field(r, kDataOffsetAt, 12), std::string("4096\0\0\0\0\0\0\0\0", 12));
    // Every byte from 184 to the record's end must stay zero.
    for (std::size_t i = 184; i < kRecordSize; ++i) EXPECT_EQ(r[i], 0) << i;
    // "dir/x.tcl" is 9 bytes, so its NUL and the rest of the name field up to kSizeAt stay zero.
    for (std::size_t i = kNameAt + 9; i < kSizeAt; ++i) EXPECT_EQ(r[i], 0) << i;
}

TEST(BaleMemberRecord, MethodCodesAsWritten) {
    const std::pair<Method, std::string> cases[] = {
        {Method::Stored, "00"}, {Method::Zlib, "ZL"}, {Method::Lzma, "LZ"}};
    for (const auto& [method, code] : cases) {
        MemberRecord m = SampleMember();
        m.method = method;
        EXPECT_EQ(Field(BuildMemberRecord(m), kMethodAt, 2), code);
    }
}

TEST(BaleMemberRecord, ParseGivesBackWhatWasBuilt) {
    for (const Method method : {Method::Stored, Method::Zlib, Method::Lzma}) {
        // Core and encrypted are always set opposite to each other, so each flag is seen both set
        // and clear with every method.
        for (const bool flags : {false, true}) {
            MemberRecord m = SampleMember();
            m.method = method;
            m.core = flags;
            m.encrypted = !flags;
            const Record r = BuildMemberRecord(m);
            const auto back = ParseMemberRecord(r);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->method, m.method);
            EXPECT_EQ(back->name, m.name);
            EXPECT_EQ(back->uncompressedSize, m.uncompressedSize);
            EXPECT_EQ(back->storedSize, m.storedSize);
            EXPECT_EQ(back->time, m.time);
            EXPECT_EQ(back->core, m.core);
            EXPECT_EQ(back->encrypted, m.encrypted);
            EXPECT_EQ(back->dataOffset, m.dataOffset);
            EXPECT_TRUE(NumbersReadAlike(r));
        }
    }
}

// 'Z' and 'L' pick zlib and LZMA. Any other byte, even lowercase 'z', falls back to Stored.
TEST(BaleMemberRecord, OnlyByte4ChoosesTheMethod) {
    const std::pair<char, Method> cases[] = {{'Z', Method::Zlib},
                                             {'L', Method::Lzma},
                                             {'0', Method::Stored},
                                             {'X', Method::Stored},
                                             {'z', Method::Stored}};
    for (auto [byte, method] : cases) {
        Record r = BuildMemberRecord(SampleMember());
        r[kMethodAt] = static_cast<unsigned char>(byte);
        EXPECT_EQ(ParseMemberRecord(r)->method, method) << byte;
    }
}

// A 128-byte name fills its field with no NUL. The size field right after it must stay intact, and
// the parser must stop at the field's end.
TEST(BaleMemberRecord, NameOf128BytesFillsItsFieldWithoutNul) {
    MemberRecord m = SampleMember();
    m.name = std::string(128, 'n');
    const Record r = BuildMemberRecord(m);
    EXPECT_EQ(Field(r, kNameAt, 128), m.name);
    EXPECT_EQ(Field(r, kSizeAt, 4), std::string("300\0", 4));
    EXPECT_EQ(ParseMemberRecord(r)->name, m.name);
    m.name = std::string(130, 'n');  // cut to its field
    EXPECT_EQ(ParseMemberRecord(BuildMemberRecord(m))->name, std::string(128, 'n'));
}

TEST(BaleMemberRecord, RefusesOtherTagsAndShortInput) {
    Record r = BuildMemberRecord(SampleMember());
    EXPECT_TRUE(IsMemberRecord(r));
    EXPECT_FALSE(IsEndRecord(r));
    // 255 bytes is one short of a whole record.
    EXPECT_FALSE(ParseMemberRecord(Bytes(r).first(255)));
    EXPECT_FALSE(ParseEndRecord(r));
    // The tag check is case-sensitive.
    r[0] = 'f';
    EXPECT_FALSE(ParseMemberRecord(r));
}

TEST(BaleMemberRecord, ANumberThatReadsDifferentlyIsFound) {
    // Each number field in turn is cleared and then given text the two readers disagree on: hex,
    // octal, a leading space, a plus sign, or a value beyond 32 bits.
    for (const std::size_t at : {kSizeAt, kStoredSizeAt, kTimeAt, kDataOffsetAt}) {
        for (const std::string text : {"0x10", "010", " 5", "+5", "3000000000"}) {
            Record r = BuildMemberRecord(SampleMember());
            Put(r, at, std::string(kNumberSize, '\0'));
            Put(r, at, text);
            EXPECT_FALSE(NumbersReadAlike(r)) << at << " " << text;
        }
    }
}

// --- end records

TEST(BaleEndRecord, BuildAndParse) {
    const Record r = BuildEndRecord("02", 1000, "check");
    EXPECT_TRUE(IsEndRecord(r));
    EXPECT_FALSE(IsMemberRecord(r));
    // The 11 bytes are the tag, the version "02", the offset "1000" and a NUL.
    EXPECT_EQ(Field(r, 0, 11), std::string("BALE021000\0", 11));
    EXPECT_EQ(Field(r, kCheckTextAt, 6), std::string("check\0", 6));
    // Starting 4 bytes past kFirstRecordAt skips exactly the digits of "1000".
    for (std::size_t i = kFirstRecordAt + 4; i < kCheckTextAt; ++i) EXPECT_EQ(r[i], 0) << i;
    for (std::size_t i = kCheckTextAt + 5; i < kRecordSize; ++i) EXPECT_EQ(r[i], 0) << i;
    const auto e = ParseEndRecord(r);
    ASSERT_TRUE(e);
    EXPECT_EQ(std::string(e->version.data(), 2), "02");
    EXPECT_TRUE(e->directoryLayout);
    EXPECT_EQ(e->firstRecordOffset, 1000);
    EXPECT_EQ(e->checkText, "check");
    EXPECT_TRUE(NumbersReadAlike(r));
}

// Only the second version character decides the layout: '2' means directory layout and '1' or 'x'
// do not, whatever comes first.
TEST(BaleEndRecord, SecondVersionCharacterDecidesTheLayout) {
    for (auto [version, directory] :
         {std::pair<std::string, bool>{"02", true}, {"01", false}, {"12", true}, {"2x", false}}) {
        Record r{};
        Put(r, 0, "BALE" + version + "77777");
        const auto e = ParseEndRecord(r);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->directoryLayout, directory) << version;
        EXPECT_EQ(e->firstRecordOffset, 77777);
    }
}

// At most 64 bytes are kept, followed by a NUL. Writing shorter text afterwards clears the old
// bytes, as byte 63 shows.
TEST(BaleEndRecord, CheckTextKeepsAtMost64Bytes) {
    Record r = BuildEndRecord("01", 0);
    const std::string longText(70, 'p');
    SetCheckText(r, longText);
    EXPECT_EQ(Field(r, kCheckTextAt, 64), longText.substr(0, 64));
    EXPECT_EQ(r[kCheckTextAt + 64], 0);
    EXPECT_EQ(ParseEndRecord(r)->checkText, longText.substr(0, 64));
    SetCheckText(r, "ab");
    EXPECT_EQ(Field(r, kCheckTextAt, 3), std::string("ab\0", 3));
    EXPECT_EQ(r[kCheckTextAt + 63], 0);
}

TEST(BaleEndRecord, AnOffsetThatReadsDifferentlyIsFound) {
    Record r{};
    // "0x200" reads as 512 with automatic base but as 0 in plain decimal, so the offset is
    // flagged.
    Put(r, 0, "BALE010x200");
    EXPECT_EQ(ParseEndRecord(r)->firstRecordOffset, 512);
    EXPECT_FALSE(NumbersReadAlike(r));
    EXPECT_FALSE(NumbersReadAlike(Record{}));  // neither kind of record
}

TEST(BaleEndMarker, LowestMarkerWithAWholeRecordBehindIt) {
    // Of two markers, the one at 5000 wins over the one at 9000.
    std::vector<unsigned char> window(16384, 'x');
    std::memcpy(window.data() + 9000, "BALE02", 6);
    std::memcpy(window.data() + 5000, "BALE02", 6);
    EXPECT_EQ(FindEndMarker(window), 5000u);

    std::vector<unsigned char> late(16384, 0);
    std::memcpy(late.data() + late.size() - 200, "BALE02", 6);  // too close to the end for a record
    EXPECT_FALSE(FindEndMarker(late));
    std::memcpy(late.data() + late.size() - 256, "BALE02", 6);
    // Exactly 256 bytes from the marker to the end is enough.
    EXPECT_EQ(FindEndMarker(late), late.size() - 256);

    // A window of only 'B' never forms the whole tag, and 100 bytes cannot hold a record.
    EXPECT_FALSE(FindEndMarker(std::vector<unsigned char>(16384, 'B')));
    EXPECT_FALSE(FindEndMarker(std::vector<unsigned char>(100, 0)));
}

// The end record in front of a signed program's certificate table, behind up to 7 NULs.
TEST(BaleRecords, FindPaddedEndRecordAllowsOnlyNulPadding) {
    // The result is the offset of a record that ends the bytes once up to maxPadding trailing NULs
    // are allowed for. For example, tail(4, seven NULs) puts the record at 4, ending at 260,
    // followed by 7 NULs.
    const Record end = BuildEndRecord("02", 1000);
    auto tail = [&](std::size_t before, std::vector<unsigned char> after) {
        std::vector<unsigned char> bytes(before, 'x');
        bytes.insert(bytes.end(), end.begin(), end.end());
        bytes.insert(bytes.end(), after.begin(), after.end());
        return bytes;
    };
    struct Case {
        std::vector<unsigned char> bytes;
        std::size_t maxPadding;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {tail(7, {}), 7, 7},                        // no padding
        {tail(0, {0, 0, 0}), 7, 0},                 // three NULs
        {tail(4, std::vector<unsigned char>(7, 0)), 7, 4},
        {tail(0, std::vector<unsigned char>(8, 0)), 7, std::nullopt},  // more than allowed
        {tail(0, {0, 0, 0}), 0, std::nullopt},      // none allowed
        {tail(7, {0, 'x', 0}), 7, std::nullopt},    // padding that is not NUL
        {tail(0, {}), 0, 0},                        // exactly one record
        {std::vector<unsigned char>(end.begin(), end.begin() + 255), 7, std::nullopt},  // short
        {std::vector<unsigned char>(263, 0), 7, std::nullopt},  // no tag at all
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(FindPaddedEndRecord(cases[i].bytes, cases[i].maxPadding), cases[i].expected) << "case " << i;
    }
    // Any version counts, as for the last 256 bytes of an unsigned file.
    const Record interleaved = BuildEndRecord("01", 0);
    std::vector<unsigned char> bytes(interleaved.begin(), interleaved.end());
    bytes.insert(bytes.end(), 5, 0);
    EXPECT_EQ(FindPaddedEndRecord(bytes, 7), 0u);
}

}  // namespace
