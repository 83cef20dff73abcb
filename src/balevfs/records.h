// The bale archive's 256-byte records: member records ("FILE") and the end record ("BALE"),
// parsed from raw bytes. Numbers are ASCII text in fixed-width fields.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace bale {

inline constexpr std::size_t kRecordSize = 256;
// The last bytes of a host file searched for the "BALE02" marker.
inline constexpr std::size_t kMarkerWindow = 16384;

using Bytes = std::span<const unsigned char>;

// A numeric field: text up to its first NUL, read like C's strtol with base 0 (white
// space, sign, "0x" hexadecimal, leading "0" octal), clamped to the 32-bit signed range.
Tcl_WideInt ParseNumberField(Bytes field);

bool IsMemberRecord(Bytes record);  // 256 bytes beginning with "FILE"
bool IsEndRecord(Bytes record);     // 256 bytes beginning with "BALE"

struct MemberRecord {
    int method = 0;    // 0 stored, 1 zlib ('Z'), 2 LZMA ('L')
    std::string name;  // up to the first NUL, at most 128 bytes
    Tcl_WideInt uncompressedSize = 0;
    Tcl_WideInt storedSize = 0;
    Tcl_WideInt time = 0;
    Tcl_WideInt dataOffset = 0;  // meaningful in the directory layout only
    bool core = false;
    bool encrypted = false;
};

// A member record, or nothing when the bytes are not one.
std::optional<MemberRecord> ParseMemberRecord(Bytes record);

struct EndRecord {
    char version[2] = {0, 0};
    bool directoryLayout = false;  // second version character '2'
    Tcl_WideInt firstRecordOffset = 0;
};

// An end record, or nothing when the bytes are not one.
std::optional<EndRecord> ParseEndRecord(Bytes record);

// Position of the lowest "BALE02" in `window` that has a whole record after it.
std::optional<std::size_t> FindEndMarker(Bytes window);

}  // namespace bale
