/*
 * Tests the bale record parsers: number fields, 256-byte member records, end records and the
 * search for the end marker. Each record is built in a zeroed 256-byte array with text placed at
 * fixed offsets, so a test changes only the bytes it checks.
 */
#include "balevfs/records.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Record = std::array<unsigned char, 256>;

void Put(Record& r, std::size_t at, const std::string& text) {
    std::memcpy(r.data() + at, text.data(), text.size());
}

// The tag FILE goes at 0, the method byte at 4 and the name at 6, followed by decimal text for the
// two sizes, the time and the data offset at 134, 146, 158 and 172.
Record Member(const std::string& name, char method = '0') {
    Record r{};
    Put(r, 0, "FILE");
    r[4] = static_cast<unsigned char>(method);
    Put(r, 6, name);
    Put(r, 134, "300");
    Put(r, 146, "120");
    Put(r, 158, "-5");
    Put(r, 172, "4096");
    return r;
}

// The cases expect strtol-like parsing: leading space and sign are accepted, 0x and a leading 0
// choose base 16 and 8, parsing stops at the first non-digit, and values beyond 32 bits clamp to
// the int range.
TEST(BaleNumberField, ParsesLikeStrtolWithAutomaticBase) {
    struct Case {
        std::string text;
        Tcl_WideInt value;
    };
    const Case cases[] = {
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
    for (const Case& c : cases) {
        std::array<unsigned char, 12> field{};
        std::memcpy(field.data(), c.text.data(), c.text.size());
        EXPECT_EQ(bale::ParseNumberField(field), c.value) << c.text;
    }
}

TEST(BaleNumberField, FullFieldWithoutNulStopsAtItsEnd) {
    const std::string digits = "123456789012345";
    // Only the first 4 bytes belong to the field.
    EXPECT_EQ(bale::ParseNumberField(bale::Bytes(reinterpret_cast<const unsigned char*>(digits.data()), 4)),
              1234);
}

// Bytes 170 and 171 set to C and E are expected to turn on the core and encrypted flags, and
// method byte Z maps to 1.
TEST(BaleMemberRecord, ReadsEveryField) {
    Record r = Member("lib/tcl/init.tcl", 'Z');
    r[170] = 'C';
    r[171] = 'E';
    const auto m = bale::ParseMemberRecord(r);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->method, 1);
    EXPECT_EQ(m->name, "lib/tcl/init.tcl");
    EXPECT_EQ(m->uncompressedSize, 300);
    EXPECT_EQ(m->storedSize, 120);
    EXPECT_EQ(m->time, -5);
    EXPECT_EQ(m->dataOffset, 4096);
    EXPECT_TRUE(m->core);
    EXPECT_TRUE(m->encrypted);
}

TEST(BaleMemberRecord, MethodBytes) {
    const std::pair<char, int> cases[] = {{'Z', 1}, {'L', 2}, {'0', 0}, {'X', 0}, {'z', 0}};
    for (auto [byte, method] : cases)
        EXPECT_EQ(bale::ParseMemberRecord(Member("m", byte))->method, method) << byte;
}

// A 128-byte name fills offsets 6 to 133 exactly, ending where the size field at 134 begins.
TEST(BaleMemberRecord, NameOf128BytesDoesNotRunIntoTheSizeField) {
    const std::string name(128, 'n');
    const auto m = bale::ParseMemberRecord(Member(name));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, name);
}

TEST(BaleMemberRecord, RefusesOtherTagsAndShortInput) {
    Record r = Member("x");
    r[0] = 'f';
    EXPECT_FALSE(bale::ParseMemberRecord(r));
    const Record good = Member("x");
    // 255 bytes is one short of a whole record, so the parse must refuse it; a member record must
    // also not pass as an end record.
    EXPECT_FALSE(bale::ParseMemberRecord(bale::Bytes(good).first(255)));
    EXPECT_FALSE(bale::IsEndRecord(good));
}

// The expected layouts are these: 02 and 12 give a directory layout, while 01 and 2x do not. The
// offset 77777 is read from the text after the six-byte tag and version.
TEST(BaleEndRecord, VersionDecidesTheLayout) {
    for (auto [version, directory] :
         {std::pair<std::string, bool>{"02", true}, {"01", false}, {"12", true}, {"2x", false}}) {
        Record r{};
        Put(r, 0, "BALE" + version + "77777");
        const auto e = bale::ParseEndRecord(r);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->directoryLayout, directory) << version;
        EXPECT_EQ(e->firstRecordOffset, 77777);
    }
    EXPECT_FALSE(bale::ParseEndRecord(Member("x")));
}

// When two markers exist, the lowest wins. A marker less than a record's 256 bytes from the end is
// ignored, while one exactly 256 bytes from the end counts; a window without the tag, or one
// shorter than a record, finds nothing.
TEST(BaleEndMarker, LowestMarkerWithAWholeRecordBehindIt) {
    std::vector<unsigned char> window(16384, 'x');
    std::memcpy(window.data() + 9000, "BALE02", 6);
    std::memcpy(window.data() + 5000, "BALE02", 6);
    EXPECT_EQ(bale::FindEndMarker(window), 5000u);

    std::vector<unsigned char> late(16384, 0);
    std::memcpy(late.data() + late.size() - 200, "BALE02", 6);  // too close to the end for a record
    EXPECT_FALSE(bale::FindEndMarker(late));
    std::memcpy(late.data() + late.size() - 256, "BALE02", 6);
    EXPECT_EQ(bale::FindEndMarker(late), late.size() - 256);

    std::vector<unsigned char> none(16384, 'B');
    EXPECT_FALSE(bale::FindEndMarker(none));
    EXPECT_FALSE(bale::FindEndMarker(std::vector<unsigned char>(100, 0)));
}

}  // namespace
