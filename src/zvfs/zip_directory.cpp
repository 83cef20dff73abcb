#include "zvfs/zip_directory.h"

#include <algorithm>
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

bool ReadCentralDirectory(ByteSource& source, const EndRecord& endRecord, ZipDirectory& directory) {
    const EndRecord* end = &endRecord;
    // The directory ends where the (ZIP64) end record begins; its start is
    // found from its size, which also copes with data prepended to the file.
    if (end->directorySize > end->directoryEnd) return false;
    const auto block = ReadBlock(source, end->directoryEnd - end->directorySize, end->directorySize);
    if (!block) return false;
    // Every record takes at least 46 bytes, which bounds the count before any
    // memory is reserved for it.
    if (end->entries > block->size() / kCentralHeaderSize) return false;

    directory.zip64 = end->zip64;
    directory.members.clear();
    directory.members.reserve(static_cast<std::size_t>(end->entries));
    Bytes rest(*block);
    for (std::uint64_t i = 0; i < end->entries; ++i) {
        const auto header = ParseCentralHeader(rest);
        if (!header) return false;
        ZipMember& member = directory.members.emplace_back();
        member.name.assign(header->name);
        member.method = header->method;
        member.flags = header->flags;
        member.dosDate = header->dosDate;
        member.dosTime = header->dosTime;
        member.crc32 = header->crc32;
        member.compressedSize = header->compressedSize;
        member.uncompressedSize = header->uncompressedSize;
        member.localHeaderOffset = header->localHeaderOffset;
        rest = rest.subspan(header->recordSize);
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
