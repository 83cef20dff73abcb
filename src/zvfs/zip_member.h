// Where a member's data lie, from its local file header and its central record.
#pragma once

#include <cstdint>
#include <optional>

#include "zvfs/zip_directory.h"

namespace quenlet::zvfs {

struct MemberData {
    std::uint64_t dataStart = 0;   // file offset of the first data byte
    std::uint16_t localFlags = 0;  // the local header's general-purpose flags
};

// Reads the local header at `localHeaderOffset` for where the data begin (behind its
// name and extra field) and for its flags. Its method and sizes are not used: the central
// directory's govern (they are what `file size` shows, and reading stops at them), as
// the local header may defer the sizes to a data descriptor or ZIP64, or disagree.
// Nothing when the header is missing or cut short.
std::optional<MemberData> LocateMemberData(ByteSource& source, std::uint64_t localHeaderOffset);

}  // namespace quenlet::zvfs
