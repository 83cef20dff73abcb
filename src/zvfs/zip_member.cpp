/*
 * Finds where a member's data begin by reading the fixed part of its local header and skipping the
 * name and extra field stored after it.
 */
#include "zvfs/zip_member.h"

#include <array>

#include "formats/zip/records.h"

namespace quenlet::zvfs {

std::optional<MemberData> LocateMemberData(ByteSource& source, std::uint64_t localHeaderOffset) {
    std::array<std::byte, kLocalHeaderSize> bytes;
    // Subtracting from the size rather than adding to the offset keeps an offset near the end of
    // the file from wrapping; a header running past the end gives nothing.
    if (localHeaderOffset > source.Size() || source.Size() - localHeaderOffset < bytes.size()) {
        return std::nullopt;
    }
    if (!source.ReadAt(localHeaderOffset, bytes)) return std::nullopt;
    const auto header = ParseLocalHeader(bytes);
    if (!header) return std::nullopt;

    MemberData data;
    // With a header at 100, an 8-byte name and a 4-byte extra field, the data begin at 100 +
    // kLocalHeaderSize + 12.
    data.dataStart = localHeaderOffset + kLocalHeaderSize + header->nameLength + header->extraLength;
    data.localFlags = header->flags;
    return data;
}

}  // namespace quenlet::zvfs
