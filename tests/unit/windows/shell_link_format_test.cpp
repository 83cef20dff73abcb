// The bytes of written shell links, read back field by field.
#include "windows/linux/shell_link_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quenlet::windows::linux_layer {
namespace {

// Reads four bytes at `at` as a little-endian value: the loop starts at the highest byte and
// shifts each lower byte in after it, so the bytes 4C 00 00 00 give 0x4C. Because b.at checks
// bounds, a read past the end throws instead of returning garbage.
std::uint32_t U32(const std::vector<std::byte>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | std::to_integer<std::uint32_t>(b.at(at + i));
    return v;
}
// Reads a two-byte little-endian value, with the low byte first.
std::uint16_t U16(const std::vector<std::byte>& b, std::size_t at) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(b.at(at)) |
                                      std::to_integer<unsigned>(b.at(at + 1)) << 8);
}
// Collects bytes up to the first zero byte, which is left out of the result. If no zero byte comes
// before the end of the buffer, b.at throws.
std::string CString(const std::vector<std::byte>& b, std::size_t at) {
    std::string s;
    while (b.at(at) != std::byte{0}) s.push_back(static_cast<char>(b[at++]));
    return s;
}
// Reads 16-bit little-endian units until a zero unit, which is left out. Each unit is read twice:
// once for the test and once to store it.
std::u16string WString(const std::vector<std::byte>& b, std::size_t at) {
    std::u16string s;
    for (; U16(b, at) != 0; at += 2) s.push_back(static_cast<char16_t>(U16(b, at)));
    return s;
}

// Sets every string field, so every optional string is written. The description holds é and €, so
// the ANSI form shows how a character is narrowed to one byte. The icon index is negative, which
// checks that the header stores it as a signed value.
ShellLinkFields AllFields(bool unicode) {
    ShellLinkFields f;
    f.unicode = unicode;
    f.target = u"/opt/app/bin/run";
    f.description = u"Caf\u00e9 \u20ac";
    f.workingDirectory = u"/opt/app";
    f.arguments = u"--flag \"two words\"";
    f.iconLocation = u"/opt/app/app.ico";
    f.iconIndex = -2;
    f.showCommand = 7;
    return f;
}

// Walks the StringData of a link; returns the strings in file order.
std::vector<std::u16string> ReadStrings(const std::vector<std::byte>& b, bool unicode, std::size_t& at,
                                        int count) {
    std::vector<std::u16string> strings;
    for (int i = 0; i < count; ++i) {
        // The count is in characters, not bytes. The characters are not terminated, so the loop
        // reads exactly `chars` units and leaves `at` just past them.
        std::uint16_t chars = U16(b, at);
        at += 2;
        std::u16string s;
        for (std::uint16_t c = 0; c < chars; ++c) {
            if (unicode) {
                s.push_back(static_cast<char16_t>(U16(b, at)));
                at += 2;
            } else {
                // An ANSI byte is widened to char16_t without any code-page mapping, so the byte
                // 0x80 reads back as U+0080.
                s.push_back(static_cast<char16_t>(std::to_integer<unsigned>(b.at(at++))));
            }
        }
        strings.push_back(s);
    }
    return strings;
}

// The header is 0x4C bytes long. Its first dword is that size, the 16-byte class id follows at 4,
// and the flags sit at 0x14. A link with every field set carries the LinkInfo flag, each string
// flag and the unicode flag, and no others.
TEST(ShellLinkFormat, HeaderFields) {
    const auto b = BuildShellLink(AllFields(true));
    EXPECT_EQ(U32(b, 0), 0x4Cu);
    EXPECT_EQ(0, std::memcmp(b.data() + 4, kLinkClsid.data(), 16));
    EXPECT_EQ(U32(b, 0x14),
              kHasLinkInfo | kHasName | kHasWorkingDir | kHasArguments | kHasIconLocation | kIsUnicode);
    // Read unsigned and cast back, so the two's-complement bytes of -2 give -2 again.
    EXPECT_EQ(static_cast<std::int32_t>(U32(b, 0x38)), -2);                        // IconIndex
    EXPECT_EQ(U32(b, 0x3C), 7u);                                                   // ShowCommand
    for (std::size_t i = 0x40; i < 0x4C; ++i) EXPECT_EQ(b[i], std::byte{0}) << i;  // hot key, reserved
}

// With every field left at its default, nothing follows the header except the four-byte zero
// terminal block. That makes 0x4C + 4 = 0x50 bytes, and the flags hold at most kIsUnicode.
TEST(ShellLinkFormat, EmptyLinkIsHeaderAndTerminalBlock) {
    for (bool unicode : {true, false}) {
        ShellLinkFields f;
        f.unicode = unicode;
        const auto b = BuildShellLink(f);
        ASSERT_EQ(b.size(), 0x4Cu + 4);
        EXPECT_EQ(U32(b, 0x14), unicode ? std::uint32_t{kIsUnicode} : 0u);
        EXPECT_EQ(U32(b, 0x3C), 1u);  // SW_SHOWNORMAL by default
        EXPECT_EQ(U32(b, 0x4C), 0u);
    }
}

// The LinkInfo starts right after the header. It holds its size, header size, flags, the VolumeID
// offset, the local base path offset, the network offset and the common-suffix offset. The unicode
// form adds two more offsets at 28 and 32, so its header is 0x24 bytes instead of 0x1C.
TEST(ShellLinkFormat, LinkInfoCarriesTheTargetInBothForms) {
    for (bool unicode : {true, false}) {
        SCOPED_TRACE(unicode);
        const auto f = AllFields(unicode);
        const auto b = BuildShellLink(f);
        const std::size_t li = 0x4C;
        const std::uint32_t size = U32(b, li);
        const std::uint32_t headerSize = U32(b, li + 4);
        EXPECT_EQ(headerSize, unicode ? 0x24u : 0x1Cu);
        EXPECT_EQ(U32(b, li + 8), 1u);  // VolumeIDAndLocalBasePath
        const std::uint32_t volume = U32(b, li + 12);
        // The VolumeID comes immediately after the LinkInfo header.
        EXPECT_EQ(volume, headerSize);
        EXPECT_GT(U32(b, li + volume), 0x10u);   // VolumeIDSize
        EXPECT_EQ(U32(b, li + volume + 4), 3u);  // DRIVE_FIXED
        EXPECT_EQ(CString(b, li + U32(b, li + 16)), "/opt/app/bin/run");
        EXPECT_EQ(U32(b, li + 20), 0u);  // no network link
        EXPECT_EQ(CString(b, li + U32(b, li + 24)), "");
        if (unicode) {
            EXPECT_EQ(WString(b, li + U32(b, li + 28)), u"/opt/app/bin/run");
            EXPECT_EQ(WString(b, li + U32(b, li + 32)), u"");
        }
        // The strings follow the LinkInfo in the format's order.
        std::size_t at = li + size;
        // Skipping the LinkInfo by its own size lands on the first string. The four strings come
        // as description, working directory, arguments and icon location.
        auto strings = ReadStrings(b, unicode, at, 4);
        EXPECT_EQ(strings[0], unicode ? f.description : u"Caf\u00e9 \u0080");  // ANSI: the € byte 0x80
        EXPECT_EQ(strings[1], f.workingDirectory);
        EXPECT_EQ(strings[2], f.arguments);
        EXPECT_EQ(strings[3], f.iconLocation);
        // A zero dword, the terminal block, follows the last string and ends the file.
        EXPECT_EQ(U32(b, at), 0u);
        EXPECT_EQ(at + 4, b.size());
    }
}

// With `unicode` left at its default the flags still carry kIsUnicode. With no target there is no
// LinkInfo flag, so the single string starts right at 0x4C.
TEST(ShellLinkFormat, OnlyGivenStringsAreWritten) {
    ShellLinkFields f;
    f.arguments = u"x";
    const auto b = BuildShellLink(f);
    EXPECT_EQ(U32(b, 0x14), kHasArguments | kIsUnicode);
    std::size_t at = 0x4C;
    EXPECT_EQ(ReadStrings(b, true, at, 1)[0], u"x");
    EXPECT_EQ(at + 4, b.size());
}

// The link is unicode by default, so the LinkInfo carries both path forms. In the one-byte form, a
// character outside the code page becomes '?' and é becomes a single byte; the wide form keeps the
// target unchanged.
TEST(ShellLinkFormat, AnsiTargetWithCharactersOutsideTheCodePage) {
    ShellLinkFields f;
    f.target = u"/tmp/\u4e2d\u00e9";
    const auto b = BuildShellLink(f);
    const std::size_t li = 0x4C;
    EXPECT_EQ(CString(b, li + U32(b, li + 16)), "/tmp/?\xe9");
    EXPECT_EQ(WString(b, li + U32(b, li + 28)), f.target);
}

}  // namespace
}  // namespace quenlet::windows::linux_layer
