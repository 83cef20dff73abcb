// The two command-line splitters. Both are pure functions over one command-line text;
// the platform layer feeds them the text the operating system hands the process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenlet::startup {

// Splits an ANSI command line the way Tk's own Windows entry does: arguments are
// separated by runs of blanks (space or tab); double quotes group, a pair of double
// quotes inside quotes gives one literal quote, and backslashes escape a following
// double quote (2n backslashes + quote -> n backslashes and a toggle, 2n+1 -> n
// backslashes and a literal quote). The program name is the first element.
std::vector<std::string> SplitAnsiCommandLine(std::string_view line);

// Splits a UTF-16 command line: separators are tab, line feed, carriage return and
// space; a double quote toggles quoting and is dropped; backslash is an ordinary
// character. Text glued to a quoted part joins the same argument, and "" gives an
// empty argument. Stops at the end of the view or at a NUL unit.
std::vector<std::u16string> SplitWideCommandLine(std::u16string_view line);

}  // namespace quenlet::startup
