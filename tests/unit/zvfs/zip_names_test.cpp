#include "zvfs/zip_names.h"

#include <gtest/gtest.h>

#include <string>

using namespace quenlet::zvfs;

TEST(ZipNames, Utf8Validity) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain/ascii.txt", true},
        {"caf\xC3\xA9", true},            // U+00E9
        {"\xE2\x82\xAC", true},           // U+20AC, three bytes
        {"\xF0\x9F\x98\x80", true},       // U+1F600, four bytes
        {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF, the last one
        {"caf\xE9", false},               // ISO 8859-1
        {"\xFF", false},                  // never a UTF-8 byte
        {"\x80", false},                  // a continuation byte alone
        {"\xC3", false},                  // cut short at the end
        {"\xE2\x82", false},              // cut short at the end
        {"\xC3(", false},                 // the continuation is missing
        {"\xC0\x80", false},              // overlong NUL
        {"\xC1\xBF", false},              // overlong ASCII
        {"\xE0\x80\xAF", false},          // overlong '/'
        {"\xF0\x82\x82\xAC", false},      // overlong U+20AC
        {"\xED\xA0\x80", false},          // a surrogate
        {"\xF4\x90\x80\x80", false},      // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},  // five-byte form
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(ZipNames, EncodingOfAName) {
    EXPECT_EQ(MemberNameEncoding("readme.txt"), NameEncoding::Utf8);
    EXPECT_EQ(MemberNameEncoding("na\xC3\xAFve.txt"), NameEncoding::Utf8);
    EXPECT_EQ(MemberNameEncoding("caf\xE9.txt"), NameEncoding::Latin1);
    EXPECT_EQ(MemberNameEncoding("x\xC0\x80y"), NameEncoding::Latin1);
}

TEST(ZipNames, CutAtTheFirstNul) {
    using namespace std::string_literals;
    EXPECT_EQ(CutAtNul("a/b.txt"), "a/b.txt");
    EXPECT_EQ(CutAtNul("cut\0away.txt"s), "cut");
    EXPECT_EQ(CutAtNul("\0"s), "");
    EXPECT_EQ(CutAtNul("d/\0x\0"s), "d/");
}
