// Where a member's data lie, from its local file header and its central record.
#pragma once

#include <cstdint>
#include <optional>

#include "zvfs/zip_directory.h"

namespace quenlet::zvfs {

struct MemberData {
    std::uint64_t dataStart = 0;  // file offset of the first data byte
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint16_t method = 0;  // 0 stored; anything else is fed to the inflater
};

// Reads the local header at `localHeaderOffset`. The method and the sizes come
// from it, except that the central directory's sizes are used when the local
// header defers them to a data descriptor (flag bit 3, sizes written as 0) or
// to a ZIP64 extra field (sizes saturated). Nothing when the header is missing
// or cut short.
std::optional<MemberData> LocateMemberData(ByteSource& source, std::uint64_t localHeaderOffset,
                                           std::uint64_t centralCompressed,
                                           std::uint64_t centralUncompressed);

}  // namespace quenlet::zvfs
