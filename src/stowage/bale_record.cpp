/*
 * Lays out the 256-byte member and end records of a bale archive and reads their numbers back.
 * Text fields are copied in and zero-padded; numbers are written as decimal text that leaves each
 * field's last byte NUL. Records are told apart by the four-byte tag at the start, "FILE" for
 * members and "BALE" for the end record. ParseDecimal reads back what PutNumber writes.
 */
#include "stowage/bale_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quenlet::bale {

namespace {

// Text longer than the field is cut at the field's size; every byte after the text is zeroed.
void PutText(std::span<unsigned char> field, std::string_view text) {
    std::size_t n = std::min(text.size(), field.size());
    std::memcpy(field.data(), text.data(), n);
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), 0);
}

void PutNumber(std::span<unsigned char> field, std::int64_t value) {
    char digits[24];
    // For example, 1234 fills the 12-byte field as "1234" followed by eight NULs; FitsNumberField
    // lets callers refuse a value before it gets here.
    int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    // Every number the writers store fits in 11 characters, leaving the field's last byte NUL.
    PutText(field.first(field.size() - 1), std::string_view(digits, static_cast<std::size_t>(n)));
    field.back() = 0;
}

bool HasTag(std::span<const unsigned char, kRecordSize> record, const char* tag) {
    // Only the first four bytes are compared; the rest of the record is not checked.
    return std::memcmp(record.data(), tag, 4) == 0;
}

}  // namespace

bool FitsNumberField(std::int64_t value) {
    char digits[24];
    // For example, -1234567890 (11 characters) and 99999999999 fit, while 100000000000 (12 digits)
    // does not.
    return static_cast<std::size_t>(std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value))) <=
           kNumberDigits;
}

Record BuildMemberRecord(const MemberFields& fields) {
    Record record{};
    std::span<unsigned char> all(record);
    PutText(all.subspan(kTagAt, 4), "FILE");
    // Zlib is marked "ZL"; every other method is written as "00".
    PutText(all.subspan(kMethodAt, 2), fields.method == Method::Zlib ? "ZL" : "00");
    PutText(all.subspan(kNameAt, kNameSize), fields.name);
    PutNumber(all.subspan(kSizeAt, kNumberSize), fields.size);
    PutNumber(all.subspan(kStoredSizeAt, kNumberSize), fields.storedSize);
    PutNumber(all.subspan(kMtimeAt, kNumberSize), fields.mtime);
    // The flags are single bytes: 'C' or 'E' when set, zero otherwise.
    record[kCoreFlagAt] = fields.core ? 'C' : 0;
    record[kCryptFlagAt] = fields.encrypted ? 'E' : 0;
    PutNumber(all.subspan(kDataOffsetAt, kNumberSize), fields.dataOffset);
    return record;
}

void SetStoredSize(std::span<unsigned char, kRecordSize> record, std::int64_t storedSize) {
    PutNumber(std::span<unsigned char>(record).subspan(kStoredSizeAt, kNumberSize), storedSize);
}

bool IsMemberRecord(std::span<const unsigned char, kRecordSize> record) {
    return HasTag(record, "FILE");
}
bool IsEndRecord(std::span<const unsigned char, kRecordSize> record) {
    return HasTag(record, "BALE");
}

std::optional<std::int64_t> ParseDecimal(std::span<const unsigned char> field) {
    std::size_t at = 0;
    bool negative = false;
    if (at < field.size() && field[at] == '-') {
        negative = true;
        ++at;
    }
    std::int64_t value = 0;
    for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
        // Gives up once value exceeds (INT64_MAX - 9) / 10, before value * 10 + 9 could overflow;
        // "12a" yields 12, "-42" yields -42, and an empty field yields 0.
        if (value > (INT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + (field[at] - '0');
    }
    return negative ? -value : value;
}

Record BuildEndRecord(std::string_view version, std::int64_t firstRecord) {
    Record record{};
    std::span<unsigned char> all(record);
    PutText(all.subspan(kTagAt, 4), "BALE");
    PutText(all.subspan(kVersionAt, 2), version);
    // The first-record field is 76 bytes wide, but PutNumber still reserves its last byte for NUL.
    PutNumber(all.subspan(kFirstRecordAt, kFirstRecordSize), firstRecord);
    return record;
}

void SetCheckText(std::span<unsigned char, kRecordSize> record, std::string_view text) {
    // Text beyond 64 bytes is dropped, and a shorter text is NUL-padded to 64.
    PutText(std::span<unsigned char>(record).subspan(kCheckTextAt, kCheckTextSize), text);
}

}  // namespace quenlet::bale
