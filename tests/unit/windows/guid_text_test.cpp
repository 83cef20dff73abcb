/*
 * Checks GuidText's lower-case 8-4-4-4-12 formatting of a Guid's fields, then that 2000 GUIDs from
 * platform::CreateGuid all have version 4 text and are all distinct.
 */
#include "windows/guid_text.h"

#include <gtest/gtest.h>

#include <set>

namespace quenlet::windows {
namespace {

TEST(GuidText, FieldsAsUuidToStringWritesThem) {
    Guid g{0x0012ABCD, 0x00EF, 0xF001, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF}};
    EXPECT_EQ(GuidText(g), "0012abcd-00ef-f001-8001-0203040506ff");
}

// 8-4-4-4-12 lower-case hexadecimal digits, version digit 4, variant digit 8 to b.
bool IsVersion4Text(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Positions 8, 13, 18 and 23 of the 36 characters must be hyphens, and every other
        // position a lower-case hex digit.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen != (c == '-')) return false;
        if (!hyphen && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    // Index 14 is the version digit and index 19 the variant digit.
    return text[14] == '4' && std::string_view("89ab").find(text[19]) != std::string_view::npos;
}

TEST(GuidText, RandomGuidsAreVersion4AndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        auto g = platform::CreateGuid();
        ASSERT_TRUE(g);
        std::string text = GuidText(*g);
        EXPECT_TRUE(IsVersion4Text(text)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 2000u);
}

}  // namespace
}  // namespace quenlet::windows
