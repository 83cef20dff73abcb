// The ZIP local file header and central directory header of one member, and
// the little-endian field store they are built with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quenlet {

inline constexpr std::size_t kZipLocalHeaderSize = 30;
inline constexpr std::size_t kZipCentralHeaderSize = 46;
using ZipLocalHeader = std::array<std::byte, kZipLocalHeaderSize>;
using ZipCentralHeader = std::array<std::byte, kZipCentralHeaderSize>;

// Largest values the 16- and 32-bit fields hold.
inline constexpr std::uint64_t kZipMax16 = 0xFFFF;
inline constexpr std::uint64_t kZipMax32 = 0xFFFFFFFF;

// Stores the low field.size() bytes (2 or 4) of `value`, least significant first.
void StowageStoreLE(std::span<std::byte> field, std::uint32_t value);

// What one member's headers record.
struct ZipMemberFields {
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint32_t localHeaderOffset = 0;  // central header only
};

// Deflated members, no data descriptor, no extra field.
ZipLocalHeader BuildZipLocalHeader(const ZipMemberFields& fields);
ZipCentralHeader BuildZipCentralHeader(const ZipMemberFields& fields);

}  // namespace quenlet
