/*
 * Walks a PE file's headers through a caller-supplied reader: the MS-DOS header yields the offset
 * of "PE\0\0", which is read together with the COFF header and the optional header's magic. The
 * magic picks the PE32 or PE32+ offsets of the directory count and the security entry, and the
 * entry is returned only when its table ends exactly at the end of the file. Every read passes
 * through ReadBytes, which checks the range against fileSize before calling the reader.
 */
#include "formats/pe/certificate_table.h"

#include <array>

namespace quenlet::pe {

namespace {

template <std::size_t N>
std::optional<std::array<unsigned char, N>> ReadBytes(const ReadAt& read, std::uint64_t offset,
                                                      std::uint64_t fileSize) {
    // Subtracting instead of testing offset + N > fileSize keeps a large offset from wrapping past
    // the check.
    if (offset > fileSize || fileSize - offset < N) return std::nullopt;
    std::array<unsigned char, N> bytes{};
    if (!read(offset, bytes)) return std::nullopt;
    return bytes;
}

std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::optional<CertificateTable> FindTrailingCertificateTable(const ReadAt& read, std::uint64_t fileSize) {
    const auto dos = ReadBytes<kNewHeaderPointerAt + 4>(read, 0, fileSize);
    if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z') return std::nullopt;
    // A 32-bit value taken from the file; the next ReadBytes call bounds it.
    const std::uint64_t peAt = Le32(dos->data() + kNewHeaderPointerAt);

    // Signature, COFF header and the optional header's magic, read together.
    const auto coff = ReadBytes<4 + kCoffHeaderSize + 2>(read, peAt, fileSize);
    if (!coff || (*coff)[0] != 'P' || (*coff)[1] != 'E' || (*coff)[2] != 0 || (*coff)[3] != 0) {
        return std::nullopt;
    }
    const std::uint64_t optionalAt = peAt + 4 + kCoffHeaderSize;
    const std::uint64_t optionalSize = Le16(coff->data() + 4 + kOptionalHeaderSizeAt);
    const std::uint16_t magic = Le16(coff->data() + 4 + kCoffHeaderSize);
    std::uint64_t countAt = 0, directoriesAt = 0;
    if (magic == kMagicPe32) {
        countAt = kDirectoryCountAtPe32;
        directoriesAt = kDirectoriesAtPe32;
    } else if (magic == kMagicPe32Plus) {
        countAt = kDirectoryCountAtPe32Plus;
        directoriesAt = kDirectoriesAtPe32Plus;
    } else {
        return std::nullopt;
    }

    // The security entry must lie within both the declared directories and the declared
    // optional header.
    const std::uint64_t entryAt = directoriesAt + kSecurityDirectory * kDirectoryEntrySize;
    // For PE32, entryAt is 96 + 4 * 8 = 128, so the optional header must declare at least 136
    // bytes.
    if (optionalSize < entryAt + kDirectoryEntrySize) return std::nullopt;
    const auto count = ReadBytes<4>(read, optionalAt + countAt, fileSize);
    // The directory count must exceed 4 so that the security entry at index 4 exists.
    if (!count || Le32(count->data()) <= kSecurityDirectory) return std::nullopt;
    const auto entry = ReadBytes<kDirectoryEntrySize>(read, optionalAt + entryAt, fileSize);
    if (!entry) return std::nullopt;

    const CertificateTable table{Le32(entry->data()), Le32(entry->data() + 4)};
    const std::uint64_t headersEnd = optionalAt + optionalSize;
    // offset > fileSize is tested before the subtraction so it cannot wrap. With fileSize 10000,
    // offset 9000 and size 1000 pass, while size 900 is refused.
    if (table.size < kCertificateHeaderSize || table.offset < headersEnd || table.offset > fileSize ||
        fileSize - table.offset != table.size) {
        return std::nullopt;
    }
    return table;
}

}  // namespace quenlet::pe
