// The panic handler: the formatted text as a fatal error, exit status 1, never more than
// the panic buffer holds. (Matchers rather than regular expressions: the static Tcl
// library brings regex routines of its own.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "startup/boot.h"

namespace {

// No display: the fatal error goes to standard error only.
class PanicTest : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("DISPLAY"); }
};

TEST_F(PanicTest, ShowsFormattedTextAndExitsWithStatusOne) {
    EXPECT_EXIT(Quenlet_Panic("lost %s number %d", "record", 7), ::testing::ExitedWithCode(1),
                ::testing::StrEq("Fatal Error: lost record number 7\n"));
}

TEST_F(PanicTest, CutsTextLongerThanItsBuffer) {
    const std::string longText(5000, 'x');
    // 1023 characters fit beside the terminating NUL.
    EXPECT_EXIT(Quenlet_Panic("%s", longText.c_str()), ::testing::ExitedWithCode(1),
                ::testing::StrEq("Fatal Error: " + std::string(1023, 'x') + "\n"));
}

}  // namespace
