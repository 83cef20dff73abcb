/*
 * Turns a DLL's version into one packed integer and, if asked, a "major.minor" text.
 * QueryDllVersion takes the numbers from DllGetVersion through the platform layer when it can, and
 * otherwise parses the FileVersion string. ParseVersionText splits that string with NextPiece and
 * reads the first two pieces with LeadingNumber. Both paths end in PackVersion.
 */
#include "windows/dll_version.h"

#include <climits>
#include <cstdio>

#include "windows/platform.h"

namespace quenlet::windows {
namespace {

// Room for 111 characters and the NUL of the text's work buffer.
constexpr std::size_t kVersionTextMax = 111;

bool IsSpace(char c) {
    // Same set as isspace in the C locale: space plus the codes 9 to 13 (tab, newline, vertical
    // tab, form feed, carriage return).
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// atoi over a piece that is not NUL-terminated; saturates instead of overflowing.
int LeadingNumber(std::string_view piece) {
    std::size_t i = 0;
    while (i < piece.size() && IsSpace(piece[i])) ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    long long value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
        value = value * 10 + (piece[i] - '0');
        // Holding at INT_MAX + 1 stops a long digit run from overflowing long long, and still lets
        // a minus sign reach exactly INT_MIN: "-2147483648" gives INT_MIN.
        if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// The next '.'-separated piece at or after pos, skipping empty ones, as strtok does.
std::optional<std::string_view> NextPiece(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && text[pos] == '.') ++pos;
    if (pos >= text.size()) return std::nullopt;
    std::size_t end = text.find('.', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(pos, end - pos);
    pos = end;
    return piece;
}

}  // namespace

std::optional<MajorMinor> ParseVersionText(std::string_view text) {
    // Cut at the first NUL, so "6.1\0junk" reads as "6.1".
    text = text.substr(0, text.find('\0'));
    text = text.substr(0, kVersionTextMax);
    std::size_t pos = 0;
    auto first = NextPiece(text, pos);
    if (!first) return std::nullopt;
    auto second = NextPiece(text, pos);
    if (!second) return std::nullopt;
    // "..6.1.7601" gives 6 and 1. "a.b" gives 0 and 0, because no digits lead either piece.
    return MajorMinor{LeadingNumber(*first), LeadingNumber(*second)};
}

std::uint32_t PackVersion(MajorMinor version) {
    return (static_cast<std::uint32_t>(version.major) << 16) |
           (static_cast<std::uint32_t>(version.minor) & 0xFFFFu);
}

std::uint32_t QueryDllVersion(const std::string& dllName, std::string* versionText) {
    std::optional<MajorMinor> version;
    if (auto reported = platform::CallDllGetVersion(dllName)) {
        version = MajorMinor{static_cast<int>(reported->major), static_cast<int>(reported->minor)};
    } else if (auto text = platform::FileVersionString(dllName)) {
        version = ParseVersionText(*text);
    }
    if (!version) return 0;
    if (versionText) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d.%d", version->major, version->minor);
        *versionText = buffer;
    }
    return PackVersion(*version);
}

}  // namespace quenlet::windows
