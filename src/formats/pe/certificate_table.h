// Where a PE (Portable Executable) file keeps its Authenticode certificate table: the
// security entry of the optional header's data directories (index 4), whose "address" is a
// file offset rather than a virtual address. Signing appends the table to the file, so a
// reader of data appended to a signed program looks for it in front of the table. Every
// field is bounds-checked; a file that is not a well-formed PE gives nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace quenlet::pe {

// Layout of the headers (Microsoft PE/COFF specification).
inline constexpr std::uint64_t kNewHeaderPointerAt = 0x3c;  // e_lfanew in the MS-DOS header
inline constexpr std::uint64_t kCoffHeaderSize = 20;        // after the 4-byte "PE\0\0"
inline constexpr std::uint64_t kOptionalHeaderSizeAt = 16;  // in the COFF header
inline constexpr std::uint16_t kMagicPe32 = 0x10b;
inline constexpr std::uint16_t kMagicPe32Plus = 0x20b;
// Offsets in the optional header: the number of data directories and the first directory.
inline constexpr std::uint64_t kDirectoryCountAtPe32 = 92, kDirectoriesAtPe32 = 96;
inline constexpr std::uint64_t kDirectoryCountAtPe32Plus = 108, kDirectoriesAtPe32Plus = 112;
inline constexpr std::uint64_t kDirectoryEntrySize = 8;
inline constexpr std::uint32_t kSecurityDirectory = 4;
// A certificate table holds at least one WIN_CERTIFICATE header (length, revision, type),
// and Authenticode places it, and pads what comes before it, on an 8-byte boundary.
inline constexpr std::uint64_t kCertificateHeaderSize = 8;
inline constexpr std::uint64_t kCertificateAlignment = 8;

struct CertificateTable {
    std::uint64_t offset = 0;  // file offset of the table
    std::uint64_t size = 0;
};

// Reads exactly out.size() bytes at a file offset; false when it cannot.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<unsigned char> out)>;

// The certificate table of a PE file of `fileSize` bytes when its security directory names
// one that ends exactly at the end of the file (a signed program, nothing appended after
// signing). Nothing for any other file: not a PE, neither PE32 nor PE32+, no security entry,
// an empty one, or one that lies elsewhere, overlaps the headers or leaves the file.
std::optional<CertificateTable> FindTrailingCertificateTable(const ReadAt& read, std::uint64_t fileSize);

}  // namespace quenlet::pe
