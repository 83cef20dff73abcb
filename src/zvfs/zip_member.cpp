#include "zvfs/zip_member.h"

#include <array>

#include "formats/zip/records.h"

namespace quenlet::zvfs {

std::optional<MemberData> LocateMemberData(ByteSource& source, std::uint64_t localHeaderOffset,
                                           std::uint64_t centralCompressed,
                                           std::uint64_t centralUncompressed) {
    std::array<std::byte, kLocalHeaderSize> bytes;
    if (localHeaderOffset > source.Size() || source.Size() - localHeaderOffset < bytes.size()) {
        return std::nullopt;
    }
    if (!source.ReadAt(localHeaderOffset, bytes)) return std::nullopt;
    const auto header = ParseLocalHeader(bytes);
    if (!header) return std::nullopt;

    MemberData data;
    data.method = header->method;
    data.dataStart = localHeaderOffset + kLocalHeaderSize + header->nameLength + header->extraLength;
    const bool deferred = (header->flags & kFlagDataDescriptor) != 0 ||
                          header->compressedSize == 0xFFFFFFFF || header->uncompressedSize == 0xFFFFFFFF;
    data.compressedSize = deferred ? centralCompressed : header->compressedSize;
    data.uncompressedSize = deferred ? centralUncompressed : header->uncompressedSize;
    return data;
}

}  // namespace quenlet::zvfs
