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

inline constexpr std::size_t kZipEndRecordSize = 22;
using ZipEndRecord = std::array<std::byte, kZipEndRecordSize>;

// Methods and the versions needed to extract them.
inline constexpr std::uint16_t kZipMethodStored = 0;
inline constexpr std::uint16_t kZipMethodDeflate = 8;
inline constexpr std::uint16_t kZipVersionStored = 10;
inline constexpr std::uint16_t kZipVersionDeflate = 20;
// External attributes: the MS-DOS directory bit.
inline constexpr std::uint32_t kZipAttributeDirectory = 0x10;

// What one member's headers record.
struct ZipMemberFields {
    std::uint16_t versionNeeded = kZipVersionDeflate;
    std::uint16_t method = kZipMethodDeflate;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint32_t externalAttributes = 0;  // central header only
    std::uint32_t localHeaderOffset = 0;   // central header only
};

// No data descriptor, no extra field, no comment; flags and "version made by" 0.
ZipLocalHeader BuildZipLocalHeader(const ZipMemberFields& fields);
ZipCentralHeader BuildZipCentralHeader(const ZipMemberFields& fields);

// The end-of-central-directory record of a one-disk archive: `entries` on this disk and in
// all, the directory's size and offset, and the length of the comment that follows it.
ZipEndRecord BuildZipEndRecord(std::uint16_t entries, std::uint32_t directorySize, std::uint32_t directoryOffset,
                               std::uint16_t commentLength);

}  // namespace quenlet
