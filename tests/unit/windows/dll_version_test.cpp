#include "windows/dll_version.h"

#include <gtest/gtest.h>
#include <tcl.h>

namespace quenlet::windows {
namespace {

struct TextCase {
    std::string text;
    bool found;
    int major;
    int minor;
};

TEST(DllVersion, ParseVersionText) {
    const TextCase cases[] = {
        {"6.00.2900.5512", true, 6, 0},
        {"5.1", true, 5, 1},
        {"..5..1", true, 5, 1},    // empty pieces are skipped
        {" 7 .  8x", true, 7, 8},  // leading blanks, trailing junk
        {"-1.+2", true, -1, 2},
        {"a.b", true, 0, 0},  // pieces without digits read as 0
        {"10.20 (build)", true, 10, 20},
        {"6", false, 0, 0},
        {"6.", false, 0, 0},
        {"", false, 0, 0},
        {"...", false, 0, 0},
        {std::string("1\0.2", 4), false, 0, 0},       // the text ends at NUL
        {std::string(110, '1') + ".5", false, 0, 0},  // only 111 bytes fit: "1...1." has one piece
        {std::string(108, '0') + "1.5", true, 1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = ParseVersionText(c.text);
        ASSERT_EQ(v.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(v->major, c.major);
            EXPECT_EQ(v->minor, c.minor);
        }
    }
}

TEST(DllVersion, PackVersion) {
    EXPECT_EQ(PackVersion({6, 0}), 0x60000u);
    EXPECT_EQ(PackVersion({5, 1}), 0x50001u);
    EXPECT_EQ(PackVersion({1, 70000}), 0x10000u | (70000u & 0xFFFF));
    EXPECT_EQ(PackVersion({0, -1}), 0xFFFFu);
}

TEST(DllVersion, MissingDllLeavesTheTextAlone) {
    Tcl_FindExecutable(nullptr);  // file names pass through Tcl's encodings
    std::string text = "untouched";
    EXPECT_EQ(QueryDllVersion("/nonexistent/dir/none.dll", &text), 0u);
    EXPECT_EQ(text, "untouched");
}

}  // namespace
}  // namespace quenlet::windows
