/*
 * Little-endian readers and builders for ZIP records: finding and parsing the
 * end-of-central-directory record, the ZIP64 locator and end record, and the central and local
 * headers. A value too large for its classic field is written as the saturated marker, with the
 * true value in a ZIP64 extra field or in the ZIP64 end record. The parsers reverse this: a field
 * that reads as the marker is replaced by the 64-bit value. Builders emit the extra-field values
 * in the order ApplyZip64Extra reads them: uncompressed size, compressed size, then local header
 * offset.
 */
#include "formats/zip/records.h"

#include <algorithm>
#include <initializer_list>

namespace quenlet::zip {
namespace {

constexpr std::uint16_t kZip64ExtraTag = 0x0001;
constexpr std::uint16_t kSaturated16 = kMax16;
constexpr std::uint32_t kSaturated32 = kMax32;

// The length test guards ReadU32, which does no bounds checking of its own.
bool HasSignature(Bytes bytes, std::size_t at, std::uint32_t signature) {
    return at + 4 <= bytes.size() && ReadU32(bytes, at) == signature;
}

// Takes the next 8-byte value of a ZIP64 extra field, if there is one left.
bool TakeU64(Bytes field, std::size_t& at, std::uint64_t& value) {
    // Writes neither value nor position when fewer than 8 bytes remain.
    if (at + 8 > field.size()) return false;
    value = ReadU64(field, at);
    at += 8;
    return true;
}

// Replaces the saturated 32-bit fields of a central header by the values of
// its ZIP64 extra field, which hold them in a fixed order.
void ApplyZip64Extra(Bytes extra, ZipMember& header, bool usizeSaturated, bool csizeSaturated,
                     bool offsetSaturated) {
    std::size_t at = 0;
    // Walks the extra data as blocks of a 2-byte tag and a 2-byte length, stopping when fewer than
    // 4 bytes remain.
    while (at + 4 <= extra.size()) {
        const std::uint16_t tag = ReadU16(extra, at);
        const std::size_t size = ReadU16(extra, at + 2);
        at += 4;
        // A block that claims more bytes than remain ends the walk, and the header is left as
        // parsed.
        if (size > extra.size() - at) return;
        if (tag == kZip64ExtraTag) {
            Bytes field = extra.subspan(at, size);
            std::size_t pos = 0;
            // Only saturated values are present, so when just the offset is saturated its value is
            // the block's first 8 bytes.
            if (usizeSaturated && !TakeU64(field, pos, header.uncompressedSize)) return;
            if (csizeSaturated && !TakeU64(field, pos, header.compressedSize)) return;
            // If the block is too short, the offset keeps its saturated value.
            if (offsetSaturated) TakeU64(field, pos, header.localHeaderOffset);
            return;
        }
        at += size;
    }
}

template <std::size_t N>
void Put(std::array<std::byte, N>& record, std::size_t offset, std::size_t size, std::uint32_t value) {
    // StoreLE writes the low `size` bytes of value; higher bytes are dropped.
    StoreLE(std::span<std::byte>(record).subspan(offset, size), value);
}

// The run of fields that both member headers hold in the same order, from "version needed to
// extract" to the name length: 26 bytes starting at `at`.
template <std::size_t N>
void PutMemberFields(std::array<std::byte, N>& header, std::size_t at, const MemberFields& f, bool zip64) {
    // A ZIP64 member raises "version needed" to at least kVersionZip64, keeping a higher value
    // given by the caller.
    Put(header, at + 0, 2, zip64 ? std::max(f.versionNeeded, kVersionZip64) : f.versionNeeded);
    Put(header, at + 2, 2, 0);  // flags
    Put(header, at + 4, 2, f.method);
    Put(header, at + 6, 2, f.dosTime);
    Put(header, at + 8, 2, f.dosDate);
    Put(header, at + 10, 4, f.crc32);
    // With zip64Sizes both sizes are saturated here and carried by the extra field instead.
    Put(header, at + 14, 4, f.zip64Sizes ? kSaturated32 : static_cast<std::uint32_t>(f.compressedSize));
    Put(header, at + 18, 4, f.zip64Sizes ? kSaturated32 : static_cast<std::uint32_t>(f.uncompressedSize));
    Put(header, at + 22, 2, f.nameLength);
}

void Append(std::vector<std::byte>& out, std::size_t size, std::uint64_t value) {
    // Writes `size` bytes, lowest first.
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(static_cast<std::byte>(value & 0xFF));
        value >>= 8;
    }
}

// A ZIP64 extra field holding `values`, each 8 bytes; empty when there are none.
std::vector<std::byte> Zip64Extra(std::initializer_list<std::uint64_t> values) {
    std::vector<std::byte> out;
    if (values.size() == 0) return out;
    Append(out, 2, kZip64ExtraTag);
    // The data length is 8 bytes per value: three values give 24.
    Append(out, 2, 8 * values.size());
    for (std::uint64_t v : values) Append(out, 8, v);
    return out;
}

}  // namespace

std::uint16_t ReadU16(Bytes bytes, std::size_t at) {
    // Like ReadU32 and ReadU64, this does no bounds checking; callers make sure the bytes exist.
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[at]) |
                                      std::to_integer<unsigned>(bytes[at + 1]) << 8);
}

std::uint32_t ReadU32(Bytes bytes, std::size_t at) {
    return static_cast<std::uint32_t>(ReadU16(bytes, at)) | static_cast<std::uint32_t>(ReadU16(bytes, at + 2))
                                                                << 16;
}

std::uint64_t ReadU64(Bytes bytes, std::size_t at) {
    return static_cast<std::uint64_t>(ReadU32(bytes, at)) | static_cast<std::uint64_t>(ReadU32(bytes, at + 4))
                                                                << 32;
}

std::optional<std::size_t> FindEndRecord(Bytes tail, std::uint64_t fileSize) {
    // Refuses a tail shorter than one record, or a tail longer than the file it is said to end.
    if (tail.size() < kEndRecordSize || fileSize < tail.size()) return std::nullopt;
    const std::uint64_t tailOffset = fileSize - tail.size();
    std::optional<std::size_t> fits, last;
    // Scans backwards from the last position where a whole record fits, so higher positions are
    // tried first.
    for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
        if (!HasSignature(tail, at, kEndSignature)) continue;
        // The comment length sits at offset 20; a genuine record's comment should end at the end
        // of the file.
        const std::uint64_t commentEnd = tailOffset + at + kEndRecordSize + ReadU16(tail, at + 20);
        // An exact fit wins at once. Otherwise the highest record whose comment stays inside the
        // file is used, and failing that, the highest signature found.
        if (commentEnd == fileSize) return at;
        if (commentEnd < fileSize && !fits) fits = at;
        if (!last) last = at;
    }
    return fits ? fits : last;
}

EndRecord ParseEndRecord(Bytes tail, std::size_t at, std::uint64_t tailOffset) {
    EndRecord end;
    end.position = tailOffset + at;
    end.entries = ReadU16(tail, at + 8);
    end.directorySize = ReadU32(tail, at + 12);
    end.directoryOffset = ReadU32(tail, at + 16);
    end.commentLength = ReadU16(tail, at + 20);
    // Defaults to the end record's own position; ApplyZip64EndRecord moves it to the ZIP64 record.
    end.directoryEnd = end.position;
    return end;
}

std::optional<Zip64Locator> ParseZip64Locator(Bytes bytes) {
    if (bytes.size() < kZip64LocatorSize || !HasSignature(bytes, 0, kZip64LocatorSignature)) {
        return std::nullopt;
    }
    return Zip64Locator{ReadU64(bytes, 8)};
}

bool ApplyZip64EndRecord(Bytes bytes, std::uint64_t recordOffset, EndRecord& end) {
    if (bytes.size() < kZip64EndRecordSize || !HasSignature(bytes, 0, kZip64EndSignature)) return false;
    // Only saturated fields are replaced, so a 16- or 32-bit value that already fits keeps its own
    // value.
    if (end.entries == kSaturated16) end.entries = ReadU64(bytes, 24);
    if (end.directorySize == kSaturated32) end.directorySize = ReadU64(bytes, 40);
    if (end.directoryOffset == kSaturated32) end.directoryOffset = ReadU64(bytes, 48);
    end.zip64 = true;
    // When a ZIP64 end record is present, the central directory ends where that record starts.
    end.directoryEnd = recordOffset;
    return true;
}

std::optional<ZipMember> ParseCentralHeaderFields(Bytes bytes, std::size_t* recordSizeOut,
                                                  std::string_view* name) {
    if (bytes.size() < kCentralHeaderSize || !HasSignature(bytes, 0, kCentralSignature)) {
        return std::nullopt;
    }
    const std::size_t nameLength = ReadU16(bytes, 28);
    const std::size_t extraLength = ReadU16(bytes, 30);
    const std::size_t commentLength = ReadU16(bytes, 32);
    // Name, extra field and comment each add up to 65535 bytes, and the total must fit inside
    // `bytes`.
    const std::size_t recordSize = kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (recordSize > bytes.size()) return std::nullopt;

    ZipMember header;
    header.flags = ReadU16(bytes, 8);
    header.method = ReadU16(bytes, 10);
    header.dosTime = ReadU16(bytes, 12);
    header.dosDate = ReadU16(bytes, 14);
    header.crc32 = ReadU32(bytes, 16);
    header.compressedSize = ReadU32(bytes, 20);
    header.uncompressedSize = ReadU32(bytes, 24);
    header.localHeaderOffset = ReadU32(bytes, 42);
    *name = std::string_view(reinterpret_cast<const char*>(bytes.data()) + kCentralHeaderSize, nameLength);
    if (recordSizeOut) *recordSizeOut = recordSize;

    const bool usize = header.uncompressedSize == kSaturated32;
    const bool csize = header.compressedSize == kSaturated32;
    const bool offset = header.localHeaderOffset == kSaturated32;
    // The extra field is read only when at least one field is saturated.
    if (usize || csize || offset) {
        ApplyZip64Extra(bytes.subspan(kCentralHeaderSize + nameLength, extraLength), header, usize, csize,
                        offset);
    }
    return header;
}

std::optional<ZipMember> ParseCentralHeader(Bytes bytes, std::size_t* recordSizeOut) {
    std::string_view name;
    auto header = ParseCentralHeaderFields(bytes, recordSizeOut, &name);
    if (header) header->name.assign(name);
    return header;
}

std::size_t CentralHeaderSize(Bytes fixedPart) {
    // Reads up to offset 33, so fixedPart needs at least 34 bytes; no signature is checked.
    return kCentralHeaderSize + ReadU16(fixedPart, 28) + ReadU16(fixedPart, 30) + ReadU16(fixedPart, 32);
}

std::optional<LocalHeader> ParseLocalHeader(Bytes bytes) {
    if (bytes.size() < kLocalHeaderSize || !HasSignature(bytes, 0, kLocalSignature)) return std::nullopt;
    LocalHeader header;
    header.flags = ReadU16(bytes, 6);
    header.method = ReadU16(bytes, 8);
    header.compressedSize = ReadU32(bytes, 18);
    header.uncompressedSize = ReadU32(bytes, 22);
    header.nameLength = ReadU16(bytes, 26);
    header.extraLength = ReadU16(bytes, 28);
    return header;
}

void StoreLE(std::span<std::byte> field, std::uint32_t value) {
    for (std::byte& b : field) {
        b = static_cast<std::byte>(value & 0xFF);
        value >>= 8;
    }
}

LocalHeaderBytes BuildLocalHeader(const MemberFields& f) {
    LocalHeaderBytes h{};
    Put(h, 0, 4, kLocalSignature);
    PutMemberFields(h, 4, f, f.zip64Sizes);
    // The local extra length is found by building that extra field.
    Put(h, 28, 2, static_cast<std::uint32_t>(BuildLocalExtra(f).size()));
    return h;
}

CentralHeaderBytes BuildCentralHeader(const MemberFields& f) {
    CentralHeaderBytes h{};
    // Any central extra, including one holding only the offset, raises "version needed" through
    // PutMemberFields.
    const std::size_t extra = BuildCentralExtra(f).size();
    Put(h, 0, 4, kCentralSignature);
    Put(h, 4, 2, 0);  // version made by
    PutMemberFields(h, 6, f, extra != 0);
    Put(h, 30, 2, static_cast<std::uint32_t>(extra));
    // comment length, disk number and internal attributes stay zero
    Put(h, 38, 4, f.externalAttributes);
    // A saturated offset here is matched by the offset value that BuildCentralExtra places last in
    // the extra field.
    Put(h, 42, 4, NeedsZip64(f.localHeaderOffset) ? kSaturated32 : static_cast<std::uint32_t>(f.localHeaderOffset));
    return h;
}

std::vector<std::byte> BuildLocalExtra(const MemberFields& f) {
    if (!f.zip64Sizes) return {};
    return Zip64Extra({f.uncompressedSize, f.compressedSize});
}

std::vector<std::byte> BuildCentralExtra(const MemberFields& f) {
    const bool offset = NeedsZip64(f.localHeaderOffset);
    // The values keep their fixed order, and any that are not needed are left out.
    if (f.zip64Sizes && offset) return Zip64Extra({f.uncompressedSize, f.compressedSize, f.localHeaderOffset});
    if (f.zip64Sizes) return Zip64Extra({f.uncompressedSize, f.compressedSize});
    if (offset) return Zip64Extra({f.localHeaderOffset});
    return {};
}

EndRecordBytes BuildEndRecord(std::uint16_t entries, std::uint32_t directorySize,
                              std::uint32_t directoryOffset, std::uint16_t commentLength) {
    EndRecordBytes r{};
    Put(r, 0, 4, kEndSignature);
    // disk numbers (4 and 6) stay zero
    Put(r, 8, 2, entries);
    // Entries on this disk and entries in all are equal, since only one disk is written.
    Put(r, 10, 2, entries);
    Put(r, 12, 4, directorySize);
    Put(r, 16, 4, directoryOffset);
    Put(r, 20, 2, commentLength);
    return r;
}

std::vector<std::byte> BuildEndRecords(std::uint64_t entries, std::uint64_t directorySize,
                                       std::uint64_t directoryOffset, std::uint16_t commentLength) {
    std::vector<std::byte> out;
    // Any count or field too large for the classic record switches on the ZIP64 records.
    const bool zip64 = entries > kMax16 || NeedsZip64(directorySize) || NeedsZip64(directoryOffset);
    if (zip64) {
        // The ZIP64 end record is taken to start right after the central directory, so with offset
        // 1000 and size 200 the locator points to 1200.
        const std::uint64_t recordOffset = directoryOffset + directorySize;
        Append(out, 4, kZip64EndSignature);
        // The size field excludes the 4-byte signature and itself, 12 bytes in all.
        Append(out, 8, kZip64EndRecordSize - 12);  // the record's size after this field
        Append(out, 2, kVersionZip64);             // version made by
        Append(out, 2, kVersionZip64);             // version needed to extract
        Append(out, 4, 0);                         // this disk
        Append(out, 4, 0);                         // disk where the directory starts
        Append(out, 8, entries);                   // on this disk
        Append(out, 8, entries);                   // in all
        Append(out, 8, directorySize);
        Append(out, 8, directoryOffset);
        // The locator directly follows the ZIP64 end record, and the classic record follows the
        // locator.
        Append(out, 4, kZip64LocatorSignature);
        Append(out, 4, 0);  // disk holding the ZIP64 end record
        Append(out, 8, recordOffset);
        Append(out, 4, 1);  // disks in all
    }
    // Values too large for the classic record are capped at the saturated marker, which tells a
    // reader to use the ZIP64 record.
    const EndRecordBytes plain =
        BuildEndRecord(static_cast<std::uint16_t>(std::min<std::uint64_t>(entries, kMax16)),
                       static_cast<std::uint32_t>(std::min<std::uint64_t>(directorySize, kMax32)),
                       static_cast<std::uint32_t>(std::min<std::uint64_t>(directoryOffset, kMax32)), commentLength);
    out.insert(out.end(), plain.begin(), plain.end());
    return out;
}

}  // namespace quenlet::zip
