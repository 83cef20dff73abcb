/*
 * StowageNormaliseName strips a leading one-letter drive prefix "x:" and then one forward slash:
 * "//two" keeps its second slash, backslashes are never stripped, and "ab:c" has no drive prefix.
 */
#include "stowage/member_name.h"

#include <gtest/gtest.h>

namespace {

TEST(StowageNormaliseName, DropsDrivePrefixThenOneSlash) {
    struct Case {
        const char* given;
        const char* stored;
    } cases[] = {
        {"C:/dir/x.tcl", "dir/x.tcl"},
        {"/abs/file", "abs/file"},
        {"//two", "/two"},
        {"c:relative", "relative"},
        {"plain/name", "plain/name"},
        {"C:\\dir\\x", "\\dir\\x"},
        {"a", "a"},
        {"", ""},
        {"/", ""},
        {"x:", ""},
        {"ab:c", "ab:c"},
    };
    for (const Case& c : cases) EXPECT_EQ(quenlet::stowage::StowageNormaliseName(c.given), c.stored) << c.given;
}

}  // namespace
