// Text forms used by the sha1 command: the digest written in a power-of-two
// base, and the descriptor names "sha1<N>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/sha1_core.h"

namespace quenlet::commands::sha1 {

// Digit characters; a digit's value is its position.
inline constexpr std::string_view kDigitAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_,";

// The digest as one big-endian number in base 2^log2base (1..6), most
// significant digit first, with exactly ceil(160 / log2base) digits.
std::string DigestText(const Digest& digest, int log2base);

// "sha1" followed by the slot number in decimal.
std::string DescriptorName(std::int64_t slot);

// Reads a descriptor the way the scan format "sha1%d" does: the literal
// "sha1", optional white space, an optional sign and decimal digits; anything
// after the digits is ignored. No value when that fails or the number does not
// fit in an int.
std::optional<int> ScanDescriptor(std::string_view text);

}  // namespace quenlet::commands::sha1
