// The bytes of a shell link (.lnk) file in Microsoft's published Shell Link Binary File
// Format: the 76-byte header, a LinkInfo structure naming the target by its local base
// path, the StringData strings and the terminal block of the extra data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quenlet::windows::linux_layer {

// What a link holds. Strings are kept as UTF-16; an ANSI link writes them as
// Windows-1252 bytes. Empty strings are left out of the file.
struct ShellLinkFields {
    bool unicode = true;
    std::u16string target;
    std::u16string description;
    std::u16string workingDirectory;
    std::u16string arguments;
    std::u16string iconLocation;
    std::int32_t iconIndex = 0;
    std::uint32_t showCommand = 1;  // SW_SHOWNORMAL
};

// LinkFlags bits that the writer uses.
enum LinkFlag : std::uint32_t {
    kHasLinkInfo = 0x2,
    kHasName = 0x4,
    kHasWorkingDir = 0x10,
    kHasArguments = 0x20,
    kHasIconLocation = 0x40,
    kIsUnicode = 0x80,
};

inline constexpr std::uint32_t kHeaderSize = 0x4C;
// CLSID {00021401-0000-0000-C000-000000000046} in its stored byte order.
inline constexpr std::array<std::uint8_t, 16> kLinkClsid = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                            0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// The complete file.
std::vector<std::byte> BuildShellLink(const ShellLinkFields& fields);

}  // namespace quenlet::windows::linux_layer
