// The 256-byte member and end records of a bale archive, as the writers build and read them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quenlet::bale {

inline constexpr std::size_t kRecordSize = 256;
inline constexpr std::size_t kNameSize = 128;
// Sizes, stored sizes and offsets must stay below this bound.
inline constexpr std::int64_t kFieldLimit = 2147483648LL;

using Record = std::array<unsigned char, kRecordSize>;

// Field offsets of the member record.
inline constexpr std::size_t kTagAt = 0;
inline constexpr std::size_t kMethodAt = 4;
inline constexpr std::size_t kNameAt = 6;
inline constexpr std::size_t kSizeAt = 134;
inline constexpr std::size_t kStoredSizeAt = 146;
inline constexpr std::size_t kMtimeAt = 158;
inline constexpr std::size_t kCoreFlagAt = 170;
inline constexpr std::size_t kCryptFlagAt = 171;
inline constexpr std::size_t kDataOffsetAt = 172;
inline constexpr std::size_t kNumberSize = 12;
// Field offsets of the end record.
inline constexpr std::size_t kVersionAt = 4;
inline constexpr std::size_t kFirstRecordAt = 6;
inline constexpr std::size_t kFirstRecordSize = 76;
inline constexpr std::size_t kCheckTextAt = 82;
inline constexpr std::size_t kCheckTextSize = 64;

// Numeric fields hold at most this many characters, leaving the last of their 12 bytes NUL.
inline constexpr std::size_t kNumberDigits = kNumberSize - 1;

enum class Method { Stored, Zlib };

// Whether `value`, as decimal text with its minus sign, fits a numeric field.
bool FitsNumberField(std::int64_t value);

struct MemberFields {
    std::string_view name;  // at most 128 bytes
    Method method = Method::Stored;
    std::int64_t size = 0;
    std::int64_t storedSize = 0;
    std::int64_t mtime = 0;
    bool core = false;
    bool encrypted = false;
    std::int64_t dataOffset = 0;
};

// A member record with every unlisted byte zero.
Record BuildMemberRecord(const MemberFields& fields);
// Rewrites the stored-size field of a member record.
void SetStoredSize(std::span<unsigned char, kRecordSize> record, std::int64_t storedSize);

bool IsMemberRecord(std::span<const unsigned char, kRecordSize> record);
bool IsEndRecord(std::span<const unsigned char, kRecordSize> record);

// Reads a numeric field as plain decimal (an optional minus sign, digits, stop at the first other
// byte). No digits give 0; a value that does not fit 63 bits gives nothing.
std::optional<std::int64_t> ParseDecimal(std::span<const unsigned char> field);

// An end record: tag, two version characters ("02" for the directory layout), first-record offset.
Record BuildEndRecord(std::string_view version, std::int64_t firstRecord);
// Stores up to 64 bytes of `text` as the password check text, NUL-padded.
void SetCheckText(std::span<unsigned char, kRecordSize> record, std::string_view text);

}  // namespace quenlet::bale
