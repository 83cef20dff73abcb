#include "windows/guid_text.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace quenlet::windows {
namespace {

TEST(GuidText, FieldsAsUuidToStringWritesThem) {
    Guid g{0x0012ABCD, 0x00EF, 0xF001, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF}};
    EXPECT_EQ(GuidText(g), "0012abcd-00ef-f001-8001-0203040506ff");
}

TEST(GuidText, RandomGuidsAreVersion4AndDistinct) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        auto g = platform::CreateGuid();
        ASSERT_TRUE(g);
        std::string text = GuidText(*g);
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 2000u);
}

}  // namespace
}  // namespace quenlet::windows
