// Digest digits and descriptor names.
#include "commands/sha1_text.h"

#include <climits>

namespace quenlet::commands::sha1 {

std::string DigestText(const Digest& digest, int log2base) {
    const int totalBits = static_cast<int>(digest.size()) * 8;
    const int digits = (totalBits + log2base - 1) / log2base;
    // A shift register takes the digest a byte at a time; the first digit is
    // padded with zero bits at the top so that the last digit ends exactly at
    // the last bit.
    std::uint32_t bits = 0;
    int waiting = digits * log2base - totalBits;
    std::string text;
    text.reserve(static_cast<std::size_t>(digits));
    const std::uint32_t mask = (1u << log2base) - 1;
    for (std::uint8_t byte : digest) {
        bits = (bits << 8) | byte;
        waiting += 8;
        while (waiting >= log2base) {
            waiting -= log2base;
            text.push_back(kDigitAlphabet[(bits >> waiting) & mask]);
        }
        bits &= (1u << waiting) - 1;
    }
    return text;
}

std::string DescriptorName(std::int64_t slot) {
    return "sha1" + std::to_string(slot);
}

std::optional<int> ScanDescriptor(std::string_view text) {
    constexpr std::string_view prefix = "sha1";
    if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::size_t pos = prefix.size();
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return std::nullopt;
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace quenlet::commands::sha1
