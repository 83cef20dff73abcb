// The ustar header block of a tar member: octal number fields, the name split
// into prefix and last component, the type-specific fields and the checksum.
#pragma once

#include <tcl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quenlet::stowage {

inline constexpr std::size_t kTarBlockSize = 512;
using TarBlock = std::array<std::byte, kTarBlockSize>;

// Field offsets and widths of the ustar header.
namespace tarfield {
inline constexpr std::size_t kName = 0, kNameSize = 100;
inline constexpr std::size_t kMode = 100, kUid = 108, kGid = 116, kIdSize = 8;
inline constexpr std::size_t kSize = 124, kMtime = 136, kNumberSize = 12;
inline constexpr std::size_t kChecksum = 148, kChecksumSize = 8;
inline constexpr std::size_t kType = 156;
inline constexpr std::size_t kLinkName = 157, kLinkNameSize = 100;
inline constexpr std::size_t kMagic = 257, kVersion = 263;
inline constexpr std::size_t kUname = 265, kGname = 297, kOwnerNameSize = 32;
inline constexpr std::size_t kDevMajor = 329, kDevMinor = 337, kDeviceSize = 8;
inline constexpr std::size_t kPrefix = 345, kPrefixSize = 155;
}  // namespace tarfield

// Longest name the writer accepts before it is normalised.
inline constexpr std::size_t kTarMaxNameLength = 255;

// What a header field holds for each kind of member.
enum class TarType : char {
    Regular = '0',
    Directory = '5',
    SymbolicLink = '2',
    CharacterDevice = '3',  // with the device's numbers
    BlockDevice = '4',      // with the device's numbers
    Fifo = '6',
    Special = '\0',  // the file type 0x3000, which ustar has no type for: no type byte, no data
};

// A device's major and minor numbers, for the two device types.
struct TarDevice {
    std::int64_t major = 0;
    std::int64_t minor = 0;
};

// Outcome of building a header; every failure leaves nothing to write.
enum class TarHeaderStatus {
    Ok,
    NameTooLong,
    OctalTooLong,
    LinkTooLong,
};

// Message for a failed status ("filename too long", ...).
const char* TarHeaderMessage(TarHeaderStatus status);

// Writes `value` as octal digits with leading zeros filling all but the last
// byte of `field`, then a NUL. Values that need as many digits as the field has
// bytes, and negative values, do not fit: the field is left alone and false is
// returned (with the message in `interp` when one is given).
bool StowageStoreOctal(Tcl_Interp* interp, std::span<std::byte> field, std::int64_t value);

// Everything but the type-specific parts of a header.
struct TarCommonFields {
    std::string_view name;    // stored name after drive and slash removal
    std::size_t givenLength;  // length of the name before that removal
    std::int64_t mode;
    std::int64_t uid;
    std::int64_t gid;
    std::int64_t mtime;
    std::string_view uname;  // copied up to 32 bytes
    std::string_view gname;
};

// Starts a header in a zeroed block: name (or prefix and name), mode, ids,
// size 0, mtime, magic, version and owner names.
TarHeaderStatus StartTarHeader(const TarCommonFields& fields, TarBlock& block);

// Completes a started header for one kind of member (size of a regular file,
// "/" after a directory's name, a link's target, a device's numbers) and stores
// the checksum.
TarHeaderStatus FinishTarHeader(TarBlock& block, TarType type, std::int64_t size,
                                std::string_view linkTarget, TarDevice device = {});

// Sum of the header's bytes with the checksum field counted as eight spaces.
unsigned TarHeaderChecksum(const TarBlock& block);

}  // namespace quenlet::stowage
