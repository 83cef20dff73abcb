/*
 * Checks conversions between Windows code page 1252, UTF-16 and UTF-8. Every byte 0 to 255 maps to
 * one UTF-16 unit and back unchanged, and a character outside the code page becomes '?'.
 */
#include "windows/linux/ansi_text.h"

#include <gtest/gtest.h>

namespace quenlet::windows::linux_layer {
namespace {

TEST(AnsiText, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    const std::u16string wide = Cp1252ToUtf16(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(Utf16ToCp1252(wide), all);
}

TEST(AnsiText, CodePageSpecifics) {
    EXPECT_EQ(Cp1252ToUtf16("\x80\x9f\xe9"), u"\u20ac\u0178\u00e9");
    EXPECT_EQ(Cp1252ToUtf16("\x81"), u"\u0081");  // undefined in the code page
    EXPECT_EQ(Utf16ToCp1252(u"\u4e2d\u20ac"), "?\x80");
}

TEST(AnsiText, Utf8) {
    EXPECT_EQ(Utf16ToUtf8(u"a\u00e9\u20ac"), "a\xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xf0\x9f\x98\x80");
    // 0xD800 alone is an unpaired surrogate, written as the UTF-8 form of U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xef\xbf\xbd");
}

}  // namespace
}  // namespace quenlet::windows::linux_layer
