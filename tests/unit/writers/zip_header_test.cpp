/*
 * Checks the little-endian field writer and the fixed layouts of three records built from it: the
 * ZIP local file header, the central directory header and the end-of-central-directory record. The
 * sample member uses a distinct value in every field, and mostly distinct bytes within each value,
 * so a field at the wrong offset or in the wrong byte order shows up. Left at their defaults, the
 * members give version needed 20, method 8 and external attributes 0.
 */
#include "stowage/zip_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace quenlet;

// Reads `size` bytes from `offset` as little-endian, folding from the last byte down to the first.
template <std::size_t N>
std::uint32_t Get(const std::array<std::byte, N>& h, std::size_t offset, std::size_t size) {
    std::uint32_t v = 0;
    for (std::size_t i = size; i-- > 0;) v = (v << 8) | std::to_integer<std::uint32_t>(h[offset + i]);
    return v;
}

ZipMemberFields Sample() {
    ZipMemberFields f;
    f.dosTime = 0x6543;
    f.dosDate = 0x5921;
    f.crc32 = 0xCAFEBABE;
    f.compressedSize = 0x01020304;
    f.uncompressedSize = 0xA0B0C0D0;
    f.nameLength = 0x0107;
    f.localHeaderOffset = 0x11223344;
    return f;
}

// StoreLE writes as many low-order bytes as the span holds. Storing 0x12345678 into two bytes
// gives 78 56 and leaves the third byte at 9.
TEST(StoreLE, LowBytesLeastSignificantFirst) {
    std::array<std::byte, 4> four{};
    StowageStoreLE(four, 0x04034b50);
    EXPECT_EQ(four,
              (std::array<std::byte, 4>{std::byte{0x50}, std::byte{0x4b}, std::byte{0x03}, std::byte{0x04}}));
    std::array<std::byte, 3> two{std::byte{9}, std::byte{9}, std::byte{9}};
    StowageStoreLE(std::span<std::byte>(two).first(2), 0x12345678);
    EXPECT_EQ(two, (std::array<std::byte, 3>{std::byte{0x78}, std::byte{0x56}, std::byte{9}}));
}

// The local header is the signature, version needed, flags, method, time, date, CRC, both sizes,
// name length and extra length, 30 bytes in all.
TEST(ZipHeaders, LocalHeaderFields) {
    const ZipLocalHeader h = BuildZipLocalHeader(Sample());
    struct Field {
        std::size_t offset, size;
        std::uint32_t value;
    } fields[] = {
        {0, 4, 0x04034b50},  {4, 2, 20},      {6, 2, 0},           {8, 2, 8},
        {10, 2, 0x6543},     {12, 2, 0x5921}, {14, 4, 0xCAFEBABE}, {18, 4, 0x01020304},
        {22, 4, 0xA0B0C0D0}, {26, 2, 0x0107}, {28, 2, 0},
    };
    for (const Field& f : fields) EXPECT_EQ(Get(h, f.offset, f.size), f.value) << "offset " << f.offset;
}

// The central header starts with version made by (0) before version needed. It adds zero comment
// length, disk number and internal attributes, external attributes at 38 and the local header's
// offset at 42.
TEST(ZipHeaders, CentralHeaderFields) {
    const ZipCentralHeader h = BuildZipCentralHeader(Sample());
    struct Field {
        std::size_t offset, size;
        std::uint32_t value;
    } fields[] = {
        {0, 4, 0x02014b50},  {4, 2, 0},           {6, 2, 20},      {8, 2, 0},
        {10, 2, 8},          {12, 2, 0x6543},     {14, 2, 0x5921}, {16, 4, 0xCAFEBABE},
        {20, 4, 0x01020304}, {24, 4, 0xA0B0C0D0}, {28, 2, 0x0107}, {30, 2, 0},
        {32, 2, 0},          {34, 2, 0},          {36, 2, 0},      {38, 4, 0},
        {42, 4, 0x11223344},
    };
    for (const Field& f : fields) EXPECT_EQ(Get(h, f.offset, f.size), f.value) << "offset " << f.offset;
}

TEST(ZipHeaders, TimeAndDateShareOneFourByteWord) {
    // Readers take offset 10 of the local header (12 of the central one) as a
    // 32-bit value with the time in the low half and the date in the high half.
    const ZipLocalHeader local = BuildZipLocalHeader(Sample());
    const ZipCentralHeader central = BuildZipCentralHeader(Sample());
    // The date word 0x5921 forms the high half and the time word 0x6543 the low half.
    EXPECT_EQ(Get(local, 10, 4), 0x59216543u);
    EXPECT_EQ(Get(central, 12, 4), 0x59216543u);
}

// A stored entry uses version 10 and method 0. The directory attribute 0x10 appears only in the
// central header's external attributes.
TEST(ZipHeaders, StoredDirectoryEntry) {
    ZipMemberFields f = Sample();
    f.versionNeeded = kZipVersionStored;
    f.method = kZipMethodStored;
    f.externalAttributes = kZipAttributeDirectory;
    const ZipLocalHeader local = BuildZipLocalHeader(f);
    const ZipCentralHeader central = BuildZipCentralHeader(f);
    EXPECT_EQ(Get(local, 4, 2), 10u);
    EXPECT_EQ(Get(local, 8, 2), 0u);
    EXPECT_EQ(Get(central, 6, 2), 10u);
    EXPECT_EQ(Get(central, 10, 2), 0u);
    EXPECT_EQ(Get(central, 38, 4), 0x10u);
    EXPECT_EQ(Get(central, 42, 4), 0x11223344u);
}

// The two disk numbers are zero. The entry count appears twice, at 8 and 10, followed by the
// central directory's size at 12, its offset at 16 and the comment length at 20.
TEST(ZipHeaders, EndRecordFields) {
    const ZipEndRecord r = BuildZipEndRecord(0x1234, 0xA1B2C3D4, 0x01020304, 0x0506);
    struct Field {
        std::size_t offset, size;
        std::uint32_t value;
    } fields[] = {
        {0, 4, 0x06054b50}, {4, 2, 0},           {6, 2, 0},           {8, 2, 0x1234},
        {10, 2, 0x1234},    {12, 4, 0xA1B2C3D4}, {16, 4, 0x01020304}, {20, 2, 0x0506},
    };
    for (const Field& f : fields) EXPECT_EQ(Get(r, f.offset, f.size), f.value) << "offset " << f.offset;
}

}  // namespace
