// The two command-line splitters, case by case.
#include "startup/command_line.h"

#include <gtest/gtest.h>

namespace {

using quenlet::startup::SplitAnsiCommandLine;
using quenlet::startup::SplitWideCommandLine;
using Strings = std::vector<std::string>;
using Wides = std::vector<std::u16string>;

struct AnsiCase {
    const char* line;
    Strings expected;
};

class AnsiSplit : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiSplit, GivesExpectedArguments) {
    EXPECT_EQ(SplitAnsiCommandLine(GetParam().line), GetParam().expected) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiSplit,
    ::testing::Values(
        AnsiCase{"prog", {"prog"}}, AnsiCase{"", {}}, AnsiCase{"   \t ", {}},
        AnsiCase{"prog \"a b\" c", {"prog", "a b", "c"}}, AnsiCase{"prog a\"b c\"d", {"prog", "ab cd"}},
        AnsiCase{"prog \"\"", {"prog", ""}},
        // A backslash escapes the quote: one argument with a literal quote in it.
        AnsiCase{"prog \"C:\\dir\\\" x", {"prog", "C:\\dir\" x"}},
        // Only space and tab separate; CR and LF stay in the argument.
        AnsiCase{"prog a\tb  c", {"prog", "a", "b", "c"}}, AnsiCase{"prog a\nb\rc", {"prog", "a\nb\rc"}},
        // Backslash runs: 2n + quote -> n and a toggle; 2n+1 + quote -> n and a quote.
        AnsiCase{"prog a\\\\\"b c\"", {"prog", "a\\b c"}}, AnsiCase{"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
        AnsiCase{"prog a\\\\b", {"prog", "a\\\\b"}}, AnsiCase{"prog trailing\\", {"prog", "trailing\\"}},
        // A pair of quotes inside quotes is one literal quote.
        AnsiCase{"prog \"a\"\"b\" c", {"prog", "a\"b", "c"}},
        AnsiCase{"  lead  trail  ", {"lead", "trail"}}));

struct WideCase {
    const char16_t* line;
    Wides expected;
};

class WideSplit : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideSplit, GivesExpectedArguments) {
    EXPECT_EQ(SplitWideCommandLine(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideSplit,
    ::testing::Values(
        WideCase{u"prog", {u"prog"}}, WideCase{u"", {}}, WideCase{u"prog \"a b\" c", {u"prog", u"a b", u"c"}},
        WideCase{u"prog a\"b c\"d", {u"prog", u"ab cd"}}, WideCase{u"prog \"\"", {u"prog", u""}},
        // Backslash means nothing: the quote after it ends the quoted part.
        WideCase{u"prog \"C:\\dir\\\" x", {u"prog", u"C:\\dir\\", u"x"}},
        // Tab, CR and LF separate as a space does.
        WideCase{u"prog a\tb\rc\nd  e", {u"prog", u"a", u"b", u"c", u"d", u"e"}},
        WideCase{u"prog \u00e9t\u00e9", {u"prog", u"\u00e9t\u00e9"}},
        // No way to get a quote into an argument.
        WideCase{u"prog \"a\"\"b\"", {u"prog", u"ab"}}, WideCase{u"prog \"\" \"\"", {u"prog", u"", u""}},
        WideCase{u"  \"unterminated x", {u"unterminated x"}}));

TEST(WideSplit, StopsAtNulUnit) {
    const std::u16string line(u"prog a\0b", 8);
    EXPECT_EQ(SplitWideCommandLine(line), (Wides{u"prog", u"a"}));
}

// The same text read by both splitters: the ANSI splitter lets the backslash escape the
// quote, the wide splitter does not.
TEST(BothSplitters, DisagreeOnBackslashQuote) {
    EXPECT_EQ(SplitAnsiCommandLine("p \"C:\\dir\\\" x").size(), 2u);
    EXPECT_EQ(SplitWideCommandLine(u"p \"C:\\dir\\\" x").size(), 3u);
}

}  // namespace
