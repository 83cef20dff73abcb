/*
 * Reads and writes the fixed 256-byte bale records: text goes into NUL-padded fields, and numbers
 * are written as plain decimal by PutNumber and read back with strtoll by ReadNumber. ReadDecimal
 * gives a second, strict reading, so ReadsAlike and NumbersReadAlike can check that every number
 * field of a record means the same under both. Record recognition rests on HasTag's exact size and
 * tag test. FindEndMarker and FindPaddedEndRecord locate the end record inside a larger stretch of
 * bytes.
 */
#include "formats/bale/records.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quenlet::bale {

namespace {

// The four number fields of a member record; NumbersReadAlike checks each of them.
constexpr std::size_t kNumberFieldsOfMember[] = {kSizeAt, kStoredSizeAt, kTimeAt, kDataOffsetAt};

bool HasTag(Bytes record, const char* tag) {
    // The size test runs first, so a span shorter than a record is refused before memcmp reads its
    // four tag bytes.
    return record.size() == kRecordSize && std::memcmp(record.data(), tag, kTagSize) == 0;
}

std::string TextOf(Bytes field) {
    // Stops at the first NUL, or at the field's end when there is none: a 128-byte name with no
    // NUL comes back whole.
    return std::string(field.begin(), std::find(field.begin(), field.end(), 0));
}

void PutText(std::span<unsigned char> field, std::string_view text) {
    // Longer text is cut to the field, and the rest of the field is zero-filled.
    const std::size_t n = std::min(text.size(), field.size());
    std::copy_n(text.begin(), n, field.begin());
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), 0);
}

// Plain decimal text, leaving the field's last byte NUL.
void PutNumber(std::span<unsigned char> field, std::int64_t value) {
    char digits[24];
    // 24 bytes hold any 64-bit value with its sign. Only the first 11 characters reach the field,
    // so 123456789012 is stored as "12345678901".
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    PutText(field.first(field.size() - 1), std::string_view(digits, static_cast<std::size_t>(n)));
    field.back() = 0;
}

}  // namespace

std::int64_t ReadNumber(Bytes field) {
    const std::string text = TextOf(field);
    // Base 0 reads "010" as 8 and "0x10" as 16, and leading spaces are skipped.
    const long long value = std::strtoll(text.c_str(), nullptr, 0);
    // Clamping keeps results inside the 32-bit signed range: "3000000000" reads as 2147483647.
    return std::clamp<long long>(value, -kFieldLimit, kFieldLimit - 1);
}

std::optional<std::int64_t> ReadDecimal(Bytes field) {
    std::size_t at = 0;
    bool negative = false;
    if (at < field.size() && field[at] == '-') {
        negative = true;
        ++at;
    }
    std::int64_t value = 0;
    for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
        // The bound assumes the largest next digit, 9, so value * 10 + digit cannot overflow
        // whichever digit follows.
        if (value > (INT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + (field[at] - '0');
    }
    // A lone "-" or a field with no leading digit gives 0.
    return negative ? -value : value;
}

bool ReadsAlike(Bytes field) {
    // A nullopt never equals a number. " 5" differs (0 against 5), and so does "010" (10 against
    // 8).
    return ReadDecimal(field) == ReadNumber(field);
}

bool FitsNumberField(std::int64_t value) {
    char digits[24];
    // Counts the minus sign: -1234567890 has 11 characters and fits, while 100000000000 has 12 and
    // does not.
    return static_cast<std::size_t>(
               std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value))) <= kNumberDigits;
}

bool IsMemberRecord(Bytes record) {
    return HasTag(record, "FILE");
}

bool IsEndRecord(Bytes record) {
    return HasTag(record, "BALE");
}

std::optional<MemberRecord> ParseMemberRecord(Bytes record) {
    if (!IsMemberRecord(record)) return std::nullopt;
    MemberRecord m;
    // Only the first method byte is examined, so the "ZL" and "LZ" that BuildMemberRecord writes
    // map back to their methods and "00" falls to stored.
    switch (record[kMethodAt]) {
        case 'Z':
            m.method = Method::Zlib;
            break;
        case 'L':
            m.method = Method::Lzma;
            break;
        default:
            m.method = Method::Stored;
            break;
    }
    m.name = TextOf(record.subspan(kNameAt, kNameSize));
    m.uncompressedSize = ReadNumber(record.subspan(kSizeAt, kNumberSize));
    m.storedSize = ReadNumber(record.subspan(kStoredSizeAt, kNumberSize));
    m.time = ReadNumber(record.subspan(kTimeAt, kNumberSize));
    // Each flag is set only by its exact character; any other byte, including 0, reads as false.
    m.core = record[kCoreFlagAt] == 'C';
    m.encrypted = record[kCryptFlagAt] == 'E';
    m.dataOffset = ReadNumber(record.subspan(kDataOffsetAt, kNumberSize));
    return m;
}

Record BuildMemberRecord(const MemberRecord& fields) {
    // Indexed by the Method enum's integer value, 0 to 2.
    static constexpr const char* kMethodCodes[] = {"00", "ZL", "LZ"};
    // Value-initialised, so every byte not written below stays zero.
    Record record{};
    const std::span<unsigned char> all(record);
    PutText(all.subspan(kTagAt, kTagSize), "FILE");
    PutText(all.subspan(kMethodAt, 2), kMethodCodes[static_cast<int>(fields.method)]);
    PutText(all.subspan(kNameAt, kNameSize), fields.name);
    PutNumber(all.subspan(kSizeAt, kNumberSize), fields.uncompressedSize);
    PutNumber(all.subspan(kStoredSizeAt, kNumberSize), fields.storedSize);
    PutNumber(all.subspan(kTimeAt, kNumberSize), fields.time);
    record[kCoreFlagAt] = fields.core ? 'C' : 0;
    record[kCryptFlagAt] = fields.encrypted ? 'E' : 0;
    PutNumber(all.subspan(kDataOffsetAt, kNumberSize), fields.dataOffset);
    return record;
}

std::optional<EndRecord> ParseEndRecord(Bytes record) {
    if (!IsEndRecord(record)) return std::nullopt;
    EndRecord e;
    // The two version bytes are kept raw; only the second one decides the directory layout.
    e.version = {static_cast<char>(record[kVersionAt]), static_cast<char>(record[kVersionAt + 1])};
    e.directoryLayout = e.version[1] == '2';
    e.firstRecordOffset = ReadNumber(record.subspan(kFirstRecordAt, kFirstRecordSize));
    e.checkText = TextOf(record.subspan(kCheckTextAt, kCheckTextSize));
    return e;
}

Record BuildEndRecord(std::string_view version, std::int64_t firstRecord, std::string_view checkText) {
    Record record{};
    const std::span<unsigned char> all(record);
    PutText(all.subspan(kTagAt, kTagSize), "BALE");
    PutText(all.subspan(kVersionAt, kVersionSize), version);
    PutNumber(all.subspan(kFirstRecordAt, kFirstRecordSize), firstRecord);
    SetCheckText(record, checkText);
    return record;
}

void SetCheckText(std::span<unsigned char, kRecordSize> record, std::string_view text) {
    PutText(std::span<unsigned char>(record).subspan(kCheckTextAt, kCheckTextSize), text);
}

bool NumbersReadAlike(Bytes record) {
    // An end record has a single number field, the first-record offset.
    if (IsEndRecord(record)) return ReadsAlike(record.subspan(kFirstRecordAt, kFirstRecordSize));
    if (!IsMemberRecord(record)) return false;
    return std::all_of(std::begin(kNumberFieldsOfMember), std::end(kNumberFieldsOfMember),
                       [&](std::size_t at) { return ReadsAlike(record.subspan(at, kNumberSize)); });
}

std::optional<std::size_t> FindEndMarker(Bytes window) {
    // Unlike FindPaddedEndRecord, only the "02" version is matched here.
    static constexpr unsigned char kMarker[] = {'B', 'A', 'L', 'E', '0', '2'};
    if (window.size() < kRecordSize) return std::nullopt;
    // A match must fit before this point, so it starts at most size - 256 bytes in: in a 300-byte
    // window, positions 0 to 44.
    const auto last =
        window.begin() + static_cast<std::ptrdiff_t>(window.size() - kRecordSize + sizeof kMarker);
    const auto it = std::search(window.begin(), last, std::begin(kMarker), std::end(kMarker));
    // std::search returns its end bound when nothing matches.
    if (it == last) return std::nullopt;
    return static_cast<std::size_t>(it - window.begin());
}

std::optional<std::size_t> FindPaddedEndRecord(Bytes tail, std::size_t maxPadding) {
    // Padding grows from zero, so the first hit has the fewest trailing NULs, and the loop stops
    // once record plus padding exceeds the tail.
    for (std::size_t padding = 0; padding <= maxPadding && kRecordSize + padding <= tail.size(); ++padding) {
        const std::size_t at = tail.size() - kRecordSize - padding;
        const Bytes after = tail.subspan(at + kRecordSize);
        // With no padding the trailing span is empty and all_of holds.
        if (IsEndRecord(tail.subspan(at, kRecordSize)) &&
            std::all_of(after.begin(), after.end(), [](unsigned char b) { return b == 0; })) {
            return at;
        }
    }
    return std::nullopt;
}

}  // namespace quenlet::bale
