// The PE version-resource reader over images built here byte by byte.
#include "windows/linux/pe_version.h"

#include <gtest/gtest.h>

#include <vector>

namespace quenlet::windows::linux_layer {
namespace {

using Bytes = std::vector<std::byte>;

// Writes a little-endian 16-bit value, zero-extending the buffer first when it is too short.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = std::byte(v & 0xFF);
    b[at + 1] = std::byte((v >> 8) & 0xFF);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
void Add16(Bytes& b, std::uint32_t v) {
    Put16(b, b.size(), v);
}
// Writes the text as UTF-16LE units followed by a zero unit.
void AddText(Bytes& b, std::u16string_view s) {
    for (char16_t c : s) Add16(b, c);
    Add16(b, 0);
}
// Rounds the size up to a multiple of 4 with zero bytes, e.g. 38 becomes 40.
void Pad4(Bytes& b) {
    b.resize((b.size() + 3) & ~std::size_t{3});
}

// One VS_VERSIONINFO node.
Bytes Block(std::u16string_view key, std::uint16_t type, const Bytes& value, std::uint16_t valueLength,
            const std::vector<Bytes>& children = {}) {
    // A version node is its length, value length and type (16 bits each), then the key, padding to
    // 4, the value, and each child aligned to 4. The length is left 0 until the end.
    Bytes b;
    Add16(b, 0);
    Add16(b, valueLength);
    Add16(b, type);
    AddText(b, key);
    Pad4(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        Pad4(b);
        b.insert(b.end(), child.begin(), child.end());
    }
    // The node's length is its size after the last child, with no trailing pad; a parent pads
    // before each child itself.
    Put16(b, 0, static_cast<std::uint32_t>(b.size()));
    return b;
}

Bytes TextBlock(std::u16string_view key, std::u16string_view text, bool lengthInBytes = false) {
    Bytes value;
    AddText(value, text);
    // The value length counts UTF-16 units including the terminator, or bytes when asked: "1.2.3"
    // gives 6 units or 12 bytes.
    std::uint16_t length = static_cast<std::uint16_t>(lengthInBytes ? value.size() : text.size() + 1);
    return Block(key, 1, value, length);
}

Bytes VersionInfo(std::u16string_view table, std::u16string_view fileVersion, bool lengthInBytes = false) {
    // A 52-byte fixed-info value that is all zero except its 0xFEEF04BD signature.
    Bytes fixed(52);
    Put32(fixed, 0, 0xFEEF04BD);
    // FileVersion sits between two other strings, so the reader must skip a sibling on either
    // side.
    Bytes strings =
        Block(table, 1, {}, 0,
              {TextBlock(u"CompanyName", u"Nobody"), TextBlock(u"FileVersion", fileVersion, lengthInBytes),
               TextBlock(u"ProductName", u"Test")});
    // The Translation value pairs language 0x409 with code page 1252.
    Bytes translation(4);
    Put16(translation, 0, 0x409);
    Put16(translation, 2, 1252);
    Bytes vars = Block(u"VarFileInfo", 1, {}, 0, {Block(u"Translation", 0, translation, 4)});
    return Block(u"VS_VERSION_INFO", 0, fixed, 52, {Block(u"StringFileInfo", 1, {}, 0, {strings}), vars});
}

constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::uint32_t kSectionFileOffset = 0x200;

// A resource section with one RT_VERSION resource (name 1, language 0x409).
Bytes ResourceSection(const Bytes& versionInfo) {
    // Three resource directories at 0x00, 0x18 and 0x30 (16-byte header plus one 8-byte entry
    // each), then a 16-byte data entry at 0x48. The version data starts at 0x58.
    Bytes r(0x58);
    auto directory = [&](std::size_t at, std::uint32_t id, std::uint32_t target) {
        // Offset 14 of a directory header is the count of ID entries; the named-entry count at 12
        // stays zero.
        Put16(r, at + 14, 1);  // one ID entry
        Put32(r, at + 16, id);
        Put32(r, at + 20, target);
    };
    // Type 16 is RT_VERSION. The high bit marks the target as another directory, here at offset
    // 0x18.
    directory(0x00, 16, 0x80000000u | 0x18);
    directory(0x18, 1, 0x80000000u | 0x30);
    // No high bit at the language level: the target is the data entry at 0x48.
    directory(0x30, 0x409, 0x48);
    // The data entry holds an RVA; the section loads at kSectionRva, so the data sits at
    // kSectionRva + 0x58.
    Put32(r, 0x48, kSectionRva + 0x58);
    Put32(r, 0x4C, static_cast<std::uint32_t>(versionInfo.size()));
    r.insert(r.end(), versionInfo.begin(), versionInfo.end());
    return r;
}

// Builds a minimal image: the MZ header points at 0x40, followed by the PE signature and a COFF
// header with one section. The optional header (PE32+ or PE32) carries the resource data
// directory, and one ".rsrc" section header maps kSectionRva to file offset 0x200.
Bytes PeImage(const Bytes& resources, bool pe32Plus = true) {
    Bytes b(0x40);
    b[0] = std::byte{'M'};
    b[1] = std::byte{'Z'};
    Put32(b, 0x3C, 0x40);
    Put32(b, 0x40, 0x00004550);  // "PE\0\0"
    const std::size_t coff = 0x44;
    const std::uint16_t optionalSize = pe32Plus ? 240 : 224;
    Put16(b, coff, pe32Plus ? 0x8664 : 0x14C);
    Put16(b, coff + 2, 1);
    Put16(b, coff + 16, optionalSize);
    Put16(b, coff + 18, 0x2022);
    const std::size_t opt = coff + 20;
    Put16(b, opt, pe32Plus ? 0x20B : 0x10B);
    // The data directory count sits 108 bytes into a PE32+ optional header and 92 into PE32. The
    // directories follow at 8 bytes each, so the resource directory, index 2, starts 16 bytes
    // after the count.
    const std::size_t countAt = opt + (pe32Plus ? 108 : 92);
    Put32(b, countAt, 16);
    Put32(b, countAt + 4 + 16, kSectionRva);
    Put32(b, countAt + 4 + 20, static_cast<std::uint32_t>(resources.size()));
    const std::size_t section = opt + optionalSize;
    b.resize(section + 40);
    const char name[] = ".rsrc";
    for (std::size_t i = 0; i < 5; ++i) b[section + i] = std::byte(name[i]);
    Put32(b, section + 8, static_cast<std::uint32_t>(resources.size()));
    Put32(b, section + 12, kSectionRva);
    // The raw size is rounded up to 0x200, e.g. 0x2C0 bytes becomes 0x400.
    Put32(b, section + 16, static_cast<std::uint32_t>((resources.size() + 0x1FF) & ~0x1FFu));
    Put32(b, section + 20, kSectionFileOffset);
    // The headers end at 0x170 (PE32+) or 0x160 (PE32), so they fit before the section's file
    // offset 0x200.
    b.resize(kSectionFileOffset);
    b.insert(b.end(), resources.begin(), resources.end());
    b.resize(kSectionFileOffset + ((resources.size() + 0x1FF) & ~std::size_t{0x1FF}));
    return b;
}

TEST(PeVersion, ReadsFileVersionOfPe32AndPe32Plus) {
    for (bool plus : {true, false}) {
        const Bytes image = PeImage(ResourceSection(VersionInfo(u"040904E4", u"6.00.2900.5512")), plus);
        EXPECT_EQ(PeFileVersion(image), u"6.00.2900.5512") << plus;
    }
}

TEST(PeVersion, OnlyTheUsEnglish1252TableCounts) {
    const Bytes info = VersionInfo(u"040704B0", u"3.1");
    // A German table is ignored by PeFileVersion, but FindVersionString still finds it when asked
    // by that table name.
    EXPECT_FALSE(PeFileVersion(PeImage(ResourceSection(info))));
    EXPECT_EQ(FindVersionString(info, u"040704B0", u"FileVersion"), u"3.1");
    // Keys compare without regard to case.
    EXPECT_EQ(PeFileVersion(PeImage(ResourceSection(VersionInfo(u"040904e4", u"2.5")))), u"2.5");
}

TEST(PeVersion, ValueLengthInBytesStillEndsAtTheNul) {
    EXPECT_EQ(FindVersionString(VersionInfo(u"040904E4", u"1.2.3", true), u"040904E4", u"FileVersion"),
              u"1.2.3");
}

TEST(PeVersion, NotAPeImage) {
    const Bytes good = PeImage(ResourceSection(VersionInfo(u"040904E4", u"1.0")));
    EXPECT_FALSE(PeFileVersion(Bytes{}));
    Bytes elf = good;
    elf[0] = std::byte{0x7F};
    EXPECT_FALSE(PeFileVersion(elf));
    Bytes noPe = good;
    Put32(noPe, 0x40, 0x00004550 ^ 1);
    EXPECT_FALSE(PeFileVersion(noPe));
    Bytes farHeader = good;
    // e_lfanew now points far past the end of the buffer.
    Put32(farHeader, 0x3C, 0xFFFFFFF0u);
    EXPECT_FALSE(PeFileVersion(farHeader));
    Bytes noResources = good;
    // This is the resource directory's RVA in the PE32+ image; zero means the image has no
    // resources.
    Put32(noResources, 0x44 + 20 + 108 + 4 + 16, 0);
    EXPECT_FALSE(PeFileVersion(noResources));
}

TEST(PeVersion, TruncatedAndDamagedImagesAreRejectedSafely) {
    const Bytes good = PeImage(ResourceSection(VersionInfo(u"040904E4", u"4.5.6")));
    ASSERT_TRUE(PeFileVersion(good));
    // Every prefix is tried; any prefix that still yields a version can only have lost padding.
    for (std::size_t size = 0; size < good.size(); ++size) {
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        auto v = PeFileVersion(cut);
        if (v) {
            EXPECT_EQ(*v, u"4.5.6");  // only padding was cut
        }
    }
    // Every byte is set to each of three values in turn. The result is ignored: reading must only
    // stay inside the buffer.
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (std::byte value : {std::byte{0x00}, std::byte{0x7F}, std::byte{0xFF}}) {
            Bytes damaged = good;
            damaged[at] = value;
            (void)PeFileVersion(damaged);  // must stay inside the buffer (checked under ASan)
        }
    }
}

}  // namespace
}  // namespace quenlet::windows::linux_layer
