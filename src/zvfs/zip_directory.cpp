#include "zvfs/zip_directory.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "formats/zip/records.h"

namespace quenlet::zvfs {
namespace {

std::optional<std::vector<std::byte>> ReadBlock(ByteSource& source, std::uint64_t offset,
                                                std::uint64_t length) {
    if (offset > source.Size() || length > source.Size() - offset) return std::nullopt;
    std::vector<std::byte> block(static_cast<std::size_t>(length));
    if (!source.ReadAt(offset, block)) return std::nullopt;
    return block;
}

// Replaces saturated fields of `end` from the ZIP64 end record when a locator
// precedes the plain end record. The ZIP64 record is looked for at the offset
// the locator names and, failing that, directly before the locator (where it
// is when data were prepended to the archive).
void ApplyZip64(ByteSource& source, EndRecord& end) {
    if (end.position < kZip64LocatorSize) return;
    const std::uint64_t locatorAt = end.position - kZip64LocatorSize;
    const auto locatorBytes = ReadBlock(source, locatorAt, kZip64LocatorSize);
    if (!locatorBytes) return;
    const auto locator = ParseZip64Locator(*locatorBytes);
    if (!locator) return;
    std::uint64_t candidates[2] = {locator->endRecordOffset, 0};
    int count = 1;
    if (locatorAt >= kZip64EndRecordSize) candidates[count++] = locatorAt - kZip64EndRecordSize;
    for (int i = 0; i < count; ++i) {
        if (candidates[i] >= locatorAt) continue;
        const auto record = ReadBlock(source, candidates[i], kZip64EndRecordSize);
        if (record && ApplyZip64EndRecord(*record, candidates[i], end)) return;
    }
}

// Whether a record with the given signature begins at `offset`.
bool SignatureAt(ByteSource& source, std::uint64_t offset, std::uint32_t signature) {
    const auto bytes = ReadBlock(source, offset, 4);
    return bytes && ReadU32(*bytes, 0) == signature;
}

// Moves an offset by the difference between where the directory is and where the end
// record says it is. False when the result would lie outside 0..2^64-1.
bool Shift(std::uint64_t& offset, std::uint64_t found, std::uint64_t stated) {
    if (found >= stated) {
        const std::uint64_t by = found - stated;
        if (offset > UINT64_MAX - by) return false;
        offset += by;
    } else {
        const std::uint64_t by = stated - found;
        if (offset < by) return false;
        offset -= by;
    }
    return true;
}

}  // namespace

bool FindZipEnd(ByteSource& source, EndRecord& end) {
    const std::uint64_t size = source.Size();
    const std::uint64_t tailLength = std::min<std::uint64_t>(size, kEndSearchSpan);
    const auto tail = ReadBlock(source, size - tailLength, tailLength);
    if (!tail) return false;
    const auto at = FindEndRecord(*tail, size);
    if (!at) return false;
    end = ParseEndRecord(*tail, *at, size - tailLength);
    ApplyZip64(source, end);
    return true;
}

bool ReadCentralDirectory(ByteSource& source, const EndRecord& end, ZipDirectory& directory) {
    if (end.directorySize > end.directoryEnd) return false;
    const std::uint64_t start = end.directoryEnd - end.directorySize;
    const auto block = ReadBlock(source, start, end.directorySize);
    if (!block) return false;
    // Every record takes at least 46 bytes, which bounds the count before any
    // memory is reserved for it.
    if (end.entries > block->size() / kCentralHeaderSize) return false;

    directory.zip64 = end.zip64;
    directory.offsetShift = 0;
    directory.members.clear();
    directory.members.reserve(static_cast<std::size_t>(end.entries));
    Bytes rest(*block);
    for (std::uint64_t i = 0; i < end.entries; ++i) {
        std::size_t recordSize = 0;
        auto member = ParseCentralHeader(rest, &recordSize);
        if (!member) return false;
        directory.members.push_back(std::move(*member));
        rest = rest.subspan(recordSize);
    }
    if (!directory.members.empty() && end.directoryOffset != start &&
        !SignatureAt(source, end.directoryOffset, kCentralSignature)) {
        // Found by its size, not where the end record says: the archive was moved as a
        // whole. Its offsets move with it, unless one of them cannot, or the first member's
        // local header is where it is said to be and not where the shift would put it
        // (then only the directory's stated offset was wrong).
        std::vector<std::uint64_t> moved;
        moved.reserve(directory.members.size());
        for (const ZipMember& member : directory.members) {
            std::uint64_t offset = member.localHeaderOffset;
            if (!Shift(offset, start, end.directoryOffset)) break;
            moved.push_back(offset);
        }
        const std::uint64_t first = directory.members.front().localHeaderOffset;
        const bool firstInPlace = SignatureAt(source, first, kLocalSignature);
        if (moved.size() == directory.members.size() &&
            !(firstInPlace && !SignatureAt(source, moved.front(), kLocalSignature))) {
            for (std::size_t i = 0; i < moved.size(); ++i) directory.members[i].localHeaderOffset = moved[i];
            directory.offsetShift = static_cast<std::int64_t>(start - end.directoryOffset);
        }
    }
    return true;
}

bool ReadZipDirectory(ByteSource& source, ZipDirectory& directory, std::string& error) {
    EndRecord end;
    if (!FindZipEnd(source, end)) {
        error = kBadEndRecord;
        return false;
    }
    if (!ReadCentralDirectory(source, end, directory)) {
        error = kBadCentralRecord;
        return false;
    }
    error.clear();
    return true;
}

}  // namespace quenlet::zvfs
