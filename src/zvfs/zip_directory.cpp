#include "zvfs/zip_directory.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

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

bool WalkCentralDirectory(ByteSource& source, const EndRecord& end, CentralDirectoryWalk& walk,
                          const CentralRecordVisitor& visit) {
    walk = {};
    if (end.directorySize > end.directoryEnd) return false;
    const std::uint64_t start = end.directoryEnd - end.directorySize;
    if (start > source.Size() || end.directorySize > source.Size() - start) return false;
    // Every record takes at least 46 bytes, which bounds the count before anything is
    // read for it.
    if (end.entries > end.directorySize / kCentralHeaderSize) return false;
    walk.start = start;

    // A window of the directory: the largest record (fixed part, and name, extra field and
    // comment of up to 65,535 bytes each) always fits.
    constexpr std::size_t kWindow = 256 * 1024;
    std::vector<std::byte> window;
    std::uint64_t windowAt = start;  // file offset of window[0]
    std::size_t at = 0;              // the next record's place in the window
    const std::uint64_t directoryEnd = start + end.directorySize;
    // Makes `need` bytes from the next record on available; false when the directory ends before.
    const auto have = [&](std::size_t need) {
        if (window.size() - at >= need) return true;
        const std::uint64_t from = windowAt + at;
        if (need > directoryEnd - from) return false;
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(std::max(need, kWindow), directoryEnd - from));
        window.resize(length);
        if (!source.ReadAt(from, window)) return false;
        windowAt = from;
        at = 0;
        return true;
    };
    for (std::uint64_t i = 0; i < end.entries; ++i) {
        if (!have(kCentralHeaderSize)) return false;
        const std::size_t recordSize = CentralHeaderSize(Bytes(window).subspan(at, kCentralHeaderSize));
        if (!have(recordSize)) return false;
        std::string_view name;
        const auto member = ParseCentralHeaderFields(Bytes(window).subspan(at, recordSize), nullptr, &name);
        if (!member) return false;
        if (i == 0) {
            walk.firstOffset = member->localHeaderOffset;
            walk.lowestOffset = walk.highestOffset = member->localHeaderOffset;
        }
        walk.lowestOffset = std::min(walk.lowestOffset, member->localHeaderOffset);
        walk.highestOffset = std::max(walk.highestOffset, member->localHeaderOffset);
        ++walk.count;
        if (!visit(*member, name)) return false;
        at += recordSize;
    }
    return true;
}

std::int64_t OffsetShift(ByteSource& source, const EndRecord& end, const CentralDirectoryWalk& walk) {
    if (walk.count == 0 || end.directoryOffset == walk.start ||
        SignatureAt(source, end.directoryOffset, kCentralSignature)) {
        return 0;
    }
    // Found by its size, not where the end record says: the archive was moved as a
    // whole. Its offsets move with it, unless one of them cannot, or the first member's
    // local header is where it is said to be and not where the shift would put it
    // (then only the directory's stated offset was wrong).
    std::uint64_t lowest = walk.lowestOffset;
    std::uint64_t highest = walk.highestOffset;
    std::uint64_t first = walk.firstOffset;
    if (!Shift(lowest, walk.start, end.directoryOffset) || !Shift(highest, walk.start, end.directoryOffset) ||
        !Shift(first, walk.start, end.directoryOffset)) {
        return 0;
    }
    if (SignatureAt(source, walk.firstOffset, kLocalSignature) &&
        !SignatureAt(source, first, kLocalSignature)) {
        return 0;
    }
    return static_cast<std::int64_t>(walk.start - end.directoryOffset);
}

bool ReadCentralDirectory(ByteSource& source, const EndRecord& end, ZipDirectory& directory) {
    directory.zip64 = end.zip64;
    directory.offsetShift = 0;
    directory.members.clear();
    CentralDirectoryWalk walk;
    const bool read =
        WalkCentralDirectory(source, end, walk, [&](const ZipMember& member, std::string_view name) {
            if (directory.members.empty()) directory.members.reserve(static_cast<std::size_t>(end.entries));
            directory.members.push_back(member);
            directory.members.back().name.assign(name);
            return true;
        });
    if (!read) return false;
    directory.offsetShift = OffsetShift(source, end, walk);
    if (directory.offsetShift != 0) {
        for (ZipMember& member : directory.members) {
            member.localHeaderOffset += static_cast<std::uint64_t>(directory.offsetShift);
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
