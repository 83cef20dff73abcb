// The frame of a gzip member (RFC 1952) around raw deflate data: the 10-byte header and the
// 8-byte trailer, as the gzip writer puts them around data it compressed itself. The header
// is the one zlib's gzip file interface writes: no name, no modification time, no flags.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quenlet::gzip {

inline constexpr std::size_t kHeaderSize = 10;
inline constexpr std::size_t kTrailerSize = 8;

using HeaderBytes = std::array<std::byte, kHeaderSize>;
using TrailerBytes = std::array<std::byte, kTrailerSize>;

// The header for data compressed at `level` (0 to 9, zlib's scale): the extra-flags byte says
// 2 for the slowest level and 4 for the fastest ones (0 and 1), 0 otherwise.
HeaderBytes BuildHeader(int level);

// The trailer: the CRC-32 of the uncompressed bytes and their count modulo 2^32, little-endian.
TrailerBytes BuildTrailer(std::uint32_t crc, std::uint64_t size);

}  // namespace quenlet::gzip
