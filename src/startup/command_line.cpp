// The two command-line splitters.
#include "startup/command_line.h"

namespace quenlet::startup {

namespace {

// Blanks that separate arguments on the ANSI line are spaces and tabs only. Line feeds and
// carriage returns stay inside an argument.
bool IsAnsiBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsWideSeparator(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

}  // namespace

// The outer loop skips blanks and starts an argument, and the inner loop adds characters until an
// unquoted blank or the end. An argument is pushed even when it is empty, so a lone "" gives one
// empty argument.
std::vector<std::string> SplitAnsiCommandLine(std::string_view line) {
    std::vector<std::string> args;
    size_t pos = 0;
    const size_t end = line.size();
    for (;;) {
        while (pos < end && IsAnsiBlank(line[pos])) ++pos;
        if (pos >= end) break;

        std::string arg;
        bool inQuotes = false;
        for (;;) {
            bool copy = true;
            size_t slashes = 0;
            // Backslashes are only counted here, because their meaning depends on the next
            // character. Three backslashes and a quote give one backslash and a literal quote.
            // Four give two backslashes and toggle quoting. Before any other character they are
            // all kept.
            while (pos < end && line[pos] == '\\') {
                ++slashes;
                ++pos;
            }
            if (pos < end && line[pos] == '"') {
                if (slashes % 2 == 0) {
                    copy = false;
                    if (inQuotes && pos + 1 < end && line[pos + 1] == '"') {
                        ++pos;  // "" inside quotes: one literal quote, quoting stays on
                        copy = true;
                    } else {
                        inQuotes = !inQuotes;
                    }
                }
                slashes /= 2;
            }
            arg.append(slashes, '\\');
            // The backslashes are appended before this check, so backslashes at the very end of
            // the line still reach the argument.
            if (pos >= end || (!inQuotes && IsAnsiBlank(line[pos]))) break;
            if (copy) arg.push_back(line[pos]);
            ++pos;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::vector<std::u16string> SplitWideCommandLine(std::u16string_view line) {
    std::vector<std::u16string> args;
    bool inQuotes = false;
    bool betweenArguments = true;
    // args.back() always exists where it is used, because betweenArguments turns false only after
    // an emplace_back. For example, a"b c"d gives the single argument ab cd.
    for (char16_t c : line) {
        if (c == u'\0') break;
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else {
                args.back().push_back(c);
            }
        } else if (IsWideSeparator(c)) {
            betweenArguments = true;
        } else if (c == u'"') {
            inQuotes = true;
            if (betweenArguments) args.emplace_back();
            betweenArguments = false;
        } else {
            if (betweenArguments) args.emplace_back();
            args.back().push_back(c);
            betweenArguments = false;
        }
    }
    return args;
}

}  // namespace quenlet::startup
