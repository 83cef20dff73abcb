// The bale archive's 256-byte records, defined here once for the reader, the writers, the
// in-place encryption and the writers' script commands: the member record ("FILE"), the end
// record ("BALE") and their number fields (ASCII text in fixed-width, NUL-padded fields).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quenlet::bale {

inline constexpr std::size_t kRecordSize = 256;
// The last bytes of a host file searched for the "BALE02" marker.
inline constexpr std::size_t kMarkerWindow = 16384;
// Sizes, stored sizes and offsets stay below this bound; a reader takes larger values as one less.
inline constexpr std::int64_t kFieldLimit = 2147483648LL;

// Member record fields.
inline constexpr std::size_t kTagAt = 0, kTagSize = 4;
inline constexpr std::size_t kMethodAt = 4;  // two bytes; only the first one means anything
inline constexpr std::size_t kNameAt = 6, kNameSize = 128;
inline constexpr std::size_t kSizeAt = 134;
inline constexpr std::size_t kStoredSizeAt = 146;
inline constexpr std::size_t kTimeAt = 158;
inline constexpr std::size_t kCoreFlagAt = 170;
inline constexpr std::size_t kCryptFlagAt = 171;
inline constexpr std::size_t kDataOffsetAt = 172;
inline constexpr std::size_t kNumberSize = 12;
// A number field keeps at least its last byte NUL.
inline constexpr std::size_t kNumberDigits = kNumberSize - 1;
// End record fields.
inline constexpr std::size_t kVersionAt = 4, kVersionSize = 2;
inline constexpr std::size_t kFirstRecordAt = 6, kFirstRecordSize = 76;
inline constexpr std::size_t kCheckTextAt = 82, kCheckTextSize = 64;

using Record = std::array<unsigned char, kRecordSize>;
using Bytes = std::span<const unsigned char>;

enum class Method : int { Stored = 0, Zlib = 1, Lzma = 2 };

// --- number fields
// The reader's reading: the text up to the first NUL as C's strtol with automatic base
// (leading white space, a sign, "0x" hexadecimal, a leading "0" octal), clamped to the
// 32-bit signed range.
std::int64_t ReadNumber(Bytes field);
// The plain-decimal reading: an optional minus sign and digits, up to the first other byte.
// No digits give 0; a value beyond 63 bits gives nothing.
std::optional<std::int64_t> ReadDecimal(Bytes field);
// Whether both readings give the same value. Writers' fields always do.
bool ReadsAlike(Bytes field);
// Whether `value`, as decimal text with its minus sign, fits a 12-byte number field.
bool FitsNumberField(std::int64_t value);

// --- records
bool IsMemberRecord(Bytes record);  // 256 bytes beginning with "FILE"
bool IsEndRecord(Bytes record);     // 256 bytes beginning with "BALE"

struct MemberRecord {
    Method method = Method::Stored;
    std::string name;  // up to the first NUL, at most 128 bytes
    std::int64_t uncompressedSize = 0;
    std::int64_t storedSize = 0;
    std::int64_t time = 0;  // seconds since 1970 UTC
    bool core = false;
    bool encrypted = false;
    std::int64_t dataOffset = 0;  // meaningful in the directory layout only
};

// A member record read the reader's way, or nothing when the bytes are not one. The
// method comes from byte 4: 'Z' zlib, 'L' LZMA, anything else stored.
std::optional<MemberRecord> ParseMemberRecord(Bytes record);
// A member record with every unlisted byte zero: method "ZL" (zlib), "LZ" (LZMA) or "00",
// the name cut to 128 bytes, numbers as plain decimal. Numbers that do not fit their field
// (FitsNumberField) are the caller's to refuse; they are cut here.
Record BuildMemberRecord(const MemberRecord& fields);

struct EndRecord {
    std::array<char, kVersionSize> version{};
    bool directoryLayout = false;  // second version character '2'
    std::int64_t firstRecordOffset = 0;
    std::string checkText;  // up to the first NUL, at most 64 bytes
};

// An end record read the reader's way, or nothing when the bytes are not one.
std::optional<EndRecord> ParseEndRecord(Bytes record);
// An end record: tag, two version characters ("02" for the directory layout), first-record
// offset as plain decimal, password check text (at most 64 bytes kept), zeros elsewhere.
Record BuildEndRecord(std::string_view version, std::int64_t firstRecord, std::string_view checkText = {});
// Stores up to 64 bytes of `text` as the password check text, NUL-padded.
void SetCheckText(std::span<unsigned char, kRecordSize> record, std::string_view text);

// Whether every number field of a member or end record reads alike both ways.
bool NumbersReadAlike(Bytes record);

// Position of the lowest "BALE02" in `window` that has a whole record after it.
std::optional<std::size_t> FindEndMarker(Bytes window);

// Position of the end record that ends `tail` but for at most `maxPadding` NUL bytes: the
// record, whatever its version, that begins with "BALE" and is followed only by NULs. The
// fewest padding bytes win. With `maxPadding` 0, the last 256 bytes or nothing.
std::optional<std::size_t> FindPaddedEndRecord(Bytes tail, std::size_t maxPadding);

}  // namespace quenlet::bale
