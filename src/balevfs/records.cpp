/*
 * Decodes a bale archive's fixed 256-byte records. Each check looks at the four-byte tag first,
 * and each field is then read at a fixed offset, with numbers kept as ASCII text. FindEndMarker
 * finds where an end record may start inside a larger buffer, and ParseEndRecord then reads it
 * from that spot.
 */
#include "balevfs/records.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace bale {

namespace {

// Member record layout: tag at 0, method byte at 4, name at 6 to 133, three 12-byte numbers from
// 134, core flag at 170, encrypted flag at 171, data offset at 172 to 183.
constexpr std::size_t kMethodAt = 4;
constexpr std::size_t kNameAt = 6, kNameSize = 128;
constexpr std::size_t kUncompressedAt = 134, kStoredAt = 146, kTimeAt = 158, kNumberSize = 12;
constexpr std::size_t kCoreAt = 170, kEncryptedAt = 171, kOffsetAt = 172;
constexpr std::size_t kVersionAt = 4, kFirstRecordAt = 6, kFirstRecordSize = 76;

// The slice must be exactly kRecordSize bytes, so a shorter slice never matches, even when its
// first four bytes do.
bool HasTag(Bytes record, const char* tag) {
    return record.size() == kRecordSize && std::memcmp(record.data(), tag, 4) == 0;
}

}  // namespace

// A field with no NUL is read whole. Text with no number gives 0, "0x100" gives 256 and "010"
// gives 8, and anything above 2147483647 comes back as 2147483647.
Tcl_WideInt ParseNumberField(Bytes field) {
    const auto end = std::find(field.begin(), field.end(), 0);
    const std::string text(field.begin(), end);
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 0);
    return std::clamp<long long>(value, -2147483648LL, 2147483647LL);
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
    // Any method byte other than 'Z' or 'L' is taken as stored (0).
    switch (record[kMethodAt]) {
        case 'Z':
            m.method = 1;
            break;
        case 'L':
            m.method = 2;
            break;
        default:
            m.method = 0;
            break;
    }
    const Bytes nameField = record.subspan(kNameAt, kNameSize);
    m.name.assign(nameField.begin(), std::find(nameField.begin(), nameField.end(), 0));
    m.uncompressedSize = ParseNumberField(record.subspan(kUncompressedAt, kNumberSize));
    m.storedSize = ParseNumberField(record.subspan(kStoredAt, kNumberSize));
    m.time = ParseNumberField(record.subspan(kTimeAt, kNumberSize));
    m.core = record[kCoreAt] == 'C';
    m.encrypted = record[kEncryptedAt] == 'E';
    m.dataOffset = ParseNumberField(record.subspan(kOffsetAt, kNumberSize));
    return m;
}

std::optional<EndRecord> ParseEndRecord(Bytes record) {
    if (!IsEndRecord(record)) return std::nullopt;
    EndRecord e;
    e.version[0] = static_cast<char>(record[kVersionAt]);
    e.version[1] = static_cast<char>(record[kVersionAt + 1]);
    e.directoryLayout = e.version[1] == '2';
    e.firstRecordOffset = ParseNumberField(record.subspan(kFirstRecordAt, kFirstRecordSize));
    return e;
}

std::optional<std::size_t> FindEndMarker(Bytes window) {
    static constexpr unsigned char kMarker[] = {'B', 'A', 'L', 'E', '0', '2'};
    if (window.size() < kRecordSize) return std::nullopt;
    // The search stops at size - 256 + 6, so every match starts at least 256 bytes before the end.
    // In a 16384-byte window the latest start is 16128, so the whole record can be sliced out.
    const auto last =
        window.begin() + static_cast<std::ptrdiff_t>(window.size() - kRecordSize + sizeof kMarker);
    const auto it = std::search(window.begin(), last, std::begin(kMarker), std::end(kMarker));
    if (it == last) return std::nullopt;
    return static_cast<std::size_t>(it - window.begin());
}

}  // namespace bale
