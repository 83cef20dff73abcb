// The ZIP records (PKWARE's APPNOTE), defined here once for the reader and the writers: the
// end-of-central-directory record (plain and ZIP64), central file headers and local file
// headers, parsed from and built into little-endian bytes. Every parser works on a std::span
// and never reads outside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenlet::zip {

using Bytes = std::span<const std::byte>;

inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kZip64LocatorSize = 20;
inline constexpr std::size_t kZip64EndRecordSize = 56;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kLocalHeaderSize = 30;
// The end record plus the longest comment it may carry.
inline constexpr std::size_t kEndSearchSpan = kEndRecordSize + 0xFFFF;

inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr std::uint32_t kCentralSignature = 0x02014b50;
inline constexpr std::uint32_t kLocalSignature = 0x04034b50;

inline constexpr std::uint16_t kFlagEncrypted = 0x0001;       // traditional or strong encryption
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;  // sizes and CRC follow the data
inline constexpr std::uint16_t kFlagUtf8Name = 0x0800;        // the name is UTF-8

inline constexpr std::uint16_t kMethodAes = 99;  // AES encryption; the real method is in an extra field

// Largest values the 16- and 32-bit fields hold; a saturated field announces ZIP64 records.
inline constexpr std::uint64_t kMax16 = 0xFFFF;
inline constexpr std::uint64_t kMax32 = 0xFFFFFFFF;

// Methods and the versions needed to extract them.
inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflate = 8;
inline constexpr std::uint16_t kVersionStored = 10;
inline constexpr std::uint16_t kVersionDeflate = 20;
inline constexpr std::uint16_t kVersionZip64 = 45;  // ZIP64 extra field or end records
// External attributes: the MS-DOS directory bit.
inline constexpr std::uint32_t kAttributeDirectory = 0x10;

// --- reading

// Little-endian reads; the caller guarantees that the bytes are there.
std::uint16_t ReadU16(Bytes bytes, std::size_t at);
std::uint32_t ReadU32(Bytes bytes, std::size_t at);
std::uint64_t ReadU64(Bytes bytes, std::size_t at);

// Where the central directory lies and how many records it holds, after
// ZIP64 values have replaced saturated fields.
struct EndRecord {
    std::uint64_t position = 0;  // file offset of the end-of-central-directory record
    std::uint64_t entries = 0;   // records on this disk
    std::uint64_t directorySize = 0;
    std::uint64_t directoryOffset = 0;  // as stored; informative only
    std::uint16_t commentLength = 0;
    bool zip64 = false;
    // Offset of the record that the central directory ends at: the ZIP64 end
    // record when there is one, otherwise the plain end record.
    std::uint64_t directoryEnd = 0;
};

// Searches `tail`, the last bytes of a file of `fileSize` bytes, backwards for
// the end-of-central-directory record. A record whose comment reaches exactly
// the end of the file is preferred; then the last signature that leaves room
// for its comment; then the last signature at all (a truncated comment).
std::optional<std::size_t> FindEndRecord(Bytes tail, std::uint64_t fileSize);

// Parses the 22-byte end record found at `tail[at]`; `tailOffset` is the file
// offset of tail[0].
EndRecord ParseEndRecord(Bytes tail, std::size_t at, std::uint64_t tailOffset);

// ZIP64 end-record locator, found directly before the plain end record.
struct Zip64Locator {
    std::uint64_t endRecordOffset = 0;
};
std::optional<Zip64Locator> ParseZip64Locator(Bytes bytes);

// Replaces the saturated fields of `end` by those of the ZIP64 end record in
// `bytes` (at least 56 bytes, read at `recordOffset`). False when the
// signature is missing.
bool ApplyZip64EndRecord(Bytes bytes, std::uint64_t recordOffset, EndRecord& end);

// One central file header: what the reader keeps of a member.
struct ZipMember {
    std::string name;  // raw bytes of the name, one character per byte
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t localHeaderOffset = 0;
};

// Parses the header at the start of `bytes`, ZIP64 extra field applied. Nothing when the
// signature is missing or the record runs past the end of `bytes`. `recordSize`, when
// given, receives the record's length: fixed part, name, extra field and comment.
std::optional<ZipMember> ParseCentralHeader(Bytes bytes, std::size_t* recordSize = nullptr);
// The same, with the name left where it is: `name` views it in `bytes` and the record's
// own name stays empty (no copy is made).
std::optional<ZipMember> ParseCentralHeaderFields(Bytes bytes, std::size_t* recordSize,
                                                  std::string_view* name);
// The whole length of a central header from its fixed part (at least kCentralHeaderSize
// bytes): fixed part, name, extra field and comment.
std::size_t CentralHeaderSize(Bytes fixedPart);

// The fixed part of a local file header.
struct LocalHeader {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
};

// Parses 30 bytes; nothing when the signature is missing or bytes are short.
std::optional<LocalHeader> ParseLocalHeader(Bytes bytes);

// --- building

using LocalHeaderBytes = std::array<std::byte, kLocalHeaderSize>;
using CentralHeaderBytes = std::array<std::byte, kCentralHeaderSize>;
using EndRecordBytes = std::array<std::byte, kEndRecordSize>;

// Stores the low field.size() bytes (2 or 4) of `value`, least significant first.
void StoreLE(std::span<std::byte> field, std::uint32_t value);

// What one member's headers record, as the writers fill them. Sizes and the offset are 64-bit:
// the builders put those that do not fit 32 bits into a ZIP64 extra field (tag 0x0001).
struct MemberFields {
    std::uint16_t versionNeeded = kVersionDeflate;
    std::uint16_t method = kMethodDeflate;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint32_t externalAttributes = 0;  // central header only
    std::uint64_t localHeaderOffset = 0;   // central header only
    // Both sizes go into a ZIP64 extra field, in the local header and in the central one, and
    // both 32-bit size fields hold 0xFFFFFFFF. A writer decides this before the local header is
    // written, from the largest size the member can reach.
    bool zip64Sizes = false;
};

// True when `value` does not fit a 32-bit field below the 0xFFFFFFFF that announces ZIP64.
constexpr bool NeedsZip64(std::uint64_t value) { return value >= kMax32; }

// Flags and "version made by" 0, no data descriptor, no comment. The extra field that follows
// the name is the one BuildLocalExtra / BuildCentralExtra return (empty without ZIP64 values);
// the headers announce its length. "Version needed" becomes 45 where a header has that field.
LocalHeaderBytes BuildLocalHeader(const MemberFields& fields);
CentralHeaderBytes BuildCentralHeader(const MemberFields& fields);
std::vector<std::byte> BuildLocalExtra(const MemberFields& fields);
// Uncompressed and compressed size (when zip64Sizes) and the local-header offset (when it needs
// ZIP64), in that order.
std::vector<std::byte> BuildCentralExtra(const MemberFields& fields);

// The end-of-central-directory record of a one-disk archive: `entries` on this disk and in
// all, the directory's size and offset, and the length of the comment that follows it.
EndRecordBytes BuildEndRecord(std::uint16_t entries, std::uint32_t directorySize,
                              std::uint32_t directoryOffset, std::uint16_t commentLength);

// Everything that follows the central directory except the comment: for an archive of more than
// 65535 members or whose directory size or offset needs ZIP64, the ZIP64 end record (placed
// right after the directory) and its locator, then the plain end record with each value that
// does not fit replaced by its saturated form; otherwise the plain end record alone.
std::vector<std::byte> BuildEndRecords(std::uint64_t entries, std::uint64_t directorySize,
                                       std::uint64_t directoryOffset, std::uint16_t commentLength);

}  // namespace quenlet::zip
