/*
 * Checks the ZIP record writers byte by byte and round-trips their output through the matching
 * parsers. Build tests read little-endian fields at fixed offsets out of the returned byte arrays
 * with Get and compare them with a table of expected values. Round-trip tests add names, extras or
 * comments to those bytes, as a file holds them, and parse them back. The ZIP64 tests show which
 * values move into extra fields or extra end records, and how the locator ties the plain end
 * record to the ZIP64 one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/zip/records.h"

namespace {

using namespace quenlet::zip;

// Reads `size` bytes (at most 4) from `offset` as a little-endian number, starting at the highest
// byte; for bytes 50 4b 03 04 the value grows 0x04, 0x0403, 0x04034b, then 0x04034b50.
template <std::size_t N>
std::uint32_t Get(const std::array<std::byte, N>& h, std::size_t offset, std::size_t size) {
    std::uint32_t v = 0;
    for (std::size_t i = size; i-- > 0;) v = (v << 8) | std::to_integer<std::uint32_t>(h[offset + i]);
    return v;
}

// Each field gets a distinct value made of distinct bytes, so a field written at the wrong offset
// or byte-swapped (0x0107 read as 0x0701) fails; versionNeeded and method keep their defaults,
// which the header tables expect to be 20 and 8.
MemberFields Sample() {
    MemberFields f;
    f.dosTime = 0x6543;
    f.dosDate = 0x5921;
    f.crc32 = 0xCAFEBABE;
    f.compressedSize = 0x01020304;
    f.uncompressedSize = 0xA0B0C0D0;
    f.nameLength = 0x0107;
    f.localHeaderOffset = 0x11223344;
    return f;
}

TEST(StoreLE, LowBytesLeastSignificantFirst) {
    std::array<std::byte, 4> four{};
    StoreLE(four, 0x04034b50);
    EXPECT_EQ(four,
              (std::array<std::byte, 4>{std::byte{0x50}, std::byte{0x4b}, std::byte{0x03}, std::byte{0x04}}));
    // Storing into a two-byte span writes only the value's low two bytes and leaves the third byte
    // at 9, so the span's size decides how much is written.
    std::array<std::byte, 3> two{std::byte{9}, std::byte{9}, std::byte{9}};
    StoreLE(std::span<std::byte>(two).first(2), 0x12345678);
    EXPECT_EQ(two, (std::array<std::byte, 3>{std::byte{0x78}, std::byte{0x56}, std::byte{9}}));
}

TEST(ZipBuild, LocalHeaderFields) {
    // The local header covers offsets 0 to 29 and ends with a zero extra-field length;
    // localHeaderOffset from Sample has no place in it.
    const LocalHeaderBytes h = BuildLocalHeader(Sample());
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

TEST(ZipBuild, CentralHeaderFields) {
    // The central header adds version-made-by at 4, zeros from 32 to 41, and the local header's
    // offset at 42, for 46 bytes in all.
    const CentralHeaderBytes h = BuildCentralHeader(Sample());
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

TEST(ZipBuild, TimeAndDateShareOneFourByteWord) {
    // Readers take offset 10 of the local header (12 of the central one) as a
    // 32-bit value with the time in the low half and the date in the high half.
    const LocalHeaderBytes local = BuildLocalHeader(Sample());
    const CentralHeaderBytes central = BuildCentralHeader(Sample());
    EXPECT_EQ(Get(local, 10, 4), 0x59216543u);
    EXPECT_EQ(Get(central, 12, 4), 0x59216543u);
}

TEST(ZipBuild, StoredDirectoryEntry) {
    MemberFields f = Sample();
    // Stored method and the directory attribute give version 10, method 0 and external attributes
    // 0x10, while the offset at 42 is unchanged.
    f.versionNeeded = kVersionStored;
    f.method = kMethodStored;
    f.externalAttributes = kAttributeDirectory;
    const LocalHeaderBytes local = BuildLocalHeader(f);
    const CentralHeaderBytes central = BuildCentralHeader(f);
    EXPECT_EQ(Get(local, 4, 2), 10u);
    EXPECT_EQ(Get(local, 8, 2), 0u);
    EXPECT_EQ(Get(central, 6, 2), 10u);
    EXPECT_EQ(Get(central, 10, 2), 0u);
    EXPECT_EQ(Get(central, 38, 4), 0x10u);
    EXPECT_EQ(Get(central, 42, 4), 0x11223344u);
}

TEST(ZipBuild, EndRecordFields) {
    // Arguments are entry count, directory size, directory offset and comment length; the count is
    // written twice, at 8 and 10.
    const EndRecordBytes r = BuildEndRecord(0x1234, 0xA1B2C3D4, 0x01020304, 0x0506);
    struct Field {
        std::size_t offset, size;
        std::uint32_t value;
    } fields[] = {
        {0, 4, 0x06054b50}, {4, 2, 0},           {6, 2, 0},           {8, 2, 0x1234},
        {10, 2, 0x1234},    {12, 4, 0xA1B2C3D4}, {16, 4, 0x01020304}, {20, 2, 0x0506},
    };
    for (const Field& f : fields) EXPECT_EQ(Get(r, f.offset, f.size), f.value) << "offset " << f.offset;
}

// What the writers build, the reader's parsers read back.
TEST(ZipRoundTrip, CentralHeaderWithNameParsesBack) {
    const std::string name = "dir/name.txt";
    MemberFields f = Sample();
    f.nameLength = static_cast<std::uint16_t>(name.size());
    const CentralHeaderBytes h = BuildCentralHeader(f);
    std::vector<std::byte> bytes(h.begin(), h.end());
    for (char c : name) bytes.push_back(static_cast<std::byte>(c));
    bytes.push_back(std::byte{0x50});  // the next record's first byte is not part of this one
    std::size_t recordSize = 0;
    // The reported size is 46 fixed bytes plus the 12-byte name, 58, which leaves the trailing
    // byte out.
    const auto parsed = ParseCentralHeader(bytes, &recordSize);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->flags, 0);
    EXPECT_EQ(parsed->method, f.method);
    EXPECT_EQ(parsed->dosTime, f.dosTime);
    EXPECT_EQ(parsed->dosDate, f.dosDate);
    EXPECT_EQ(parsed->crc32, f.crc32);
    EXPECT_EQ(parsed->compressedSize, f.compressedSize);
    EXPECT_EQ(parsed->uncompressedSize, f.uncompressedSize);
    EXPECT_EQ(parsed->localHeaderOffset, f.localHeaderOffset);
    EXPECT_EQ(parsed->name, name);
    EXPECT_EQ(recordSize, kCentralHeaderSize + name.size());
}

TEST(ZipRoundTrip, LocalHeaderParsesBack) {
    for (const std::uint16_t method : {kMethodStored, kMethodDeflate}) {
        MemberFields f = Sample();
        f.method = method;
        const LocalHeaderBytes h = BuildLocalHeader(f);
        const auto parsed = ParseLocalHeader(h);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->flags, 0);
        EXPECT_EQ(parsed->method, method);
        EXPECT_EQ(parsed->compressedSize, f.compressedSize);
        EXPECT_EQ(parsed->uncompressedSize, f.uncompressedSize);
        EXPECT_EQ(parsed->nameLength, f.nameLength);
        EXPECT_EQ(parsed->extraLength, 0);
        // Cutting the header to one byte short of kLocalHeaderSize makes the parse return nothing.
        EXPECT_FALSE(ParseLocalHeader(std::span<const std::byte>(h).first(kLocalHeaderSize - 1)));
    }
}

TEST(ZipRoundTrip, EndRecordWithCommentIsFoundAndParsesBack) {
    const std::string prefix(100, 'x');
    const std::string comment = "a comment";
    // The file is 100 'x' bytes, the 22-byte record and 9 comment bytes, so FindEndRecord must
    // look back past the comment to find offset 100.
    const EndRecordBytes r = BuildEndRecord(7, 460, 100, static_cast<std::uint16_t>(comment.size()));
    std::vector<std::byte> file;
    for (char c : prefix) file.push_back(static_cast<std::byte>(c));
    file.insert(file.end(), r.begin(), r.end());
    for (char c : comment) file.push_back(static_cast<std::byte>(c));
    const auto at = FindEndRecord(file, file.size());
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, prefix.size());
    // The third argument is where the buffer starts in the file: 0 here, because the buffer is the
    // whole file.
    const EndRecord end = ParseEndRecord(file, *at, 0);
    EXPECT_EQ(end.position, prefix.size());
    EXPECT_EQ(end.entries, 7u);
    EXPECT_EQ(end.directorySize, 460u);
    EXPECT_EQ(end.directoryOffset, 100u);
    EXPECT_EQ(end.commentLength, comment.size());
    EXPECT_FALSE(end.zip64);
}

// ZIP64: values past 32 bits leave the fixed fields saturated and live in the extra field, which
// the reader's parsers apply.
TEST(ZipRoundTrip, Zip64CentralHeaderParsesBack) {
    // extraLength is 4 bytes of tag and length plus 8 for each value moved: both sizes give 20,
    // the offset alone 12, all three 28 and none 0.
    struct Case {
        bool zip64Sizes;
        std::uint64_t offset;
        std::size_t extraLength;
    } cases[] = {{true, 0x11223344, 20}, {false, 0x1'0000'0000, 12}, {true, 0xFFFFFFFF, 28}, {false, 7, 0}};
    for (const Case& c : cases) {
        MemberFields f = Sample();
        f.uncompressedSize = c.zip64Sizes ? 5'368'709'120 : 1000;
        f.compressedSize = c.zip64Sizes ? 4'300'000'000 : 900;
        f.zip64Sizes = c.zip64Sizes;
        f.localHeaderOffset = c.offset;
        f.nameLength = 1;
        const CentralHeaderBytes h = BuildCentralHeader(f);
        const std::vector<std::byte> extra = BuildCentralExtra(f);
        EXPECT_EQ(extra.size(), c.extraLength);
        EXPECT_EQ(Get(h, 30, 2), c.extraLength);
        // Version needed is 45 whenever an extra field is written, and 20 otherwise.
        EXPECT_EQ(Get(h, 6, 2), c.extraLength ? 45u : 20u);
        std::vector<std::byte> bytes(h.begin(), h.end());
        bytes.push_back(std::byte{'n'});
        bytes.insert(bytes.end(), extra.begin(), extra.end());
        const auto parsed = ParseCentralHeader(bytes);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->uncompressedSize, f.uncompressedSize);
        EXPECT_EQ(parsed->compressedSize, f.compressedSize);
        EXPECT_EQ(parsed->localHeaderOffset, f.localHeaderOffset);
    }
}

TEST(ZipBuild, Zip64LocalHeaderHoldsBothSizesInItsExtraField) {
    MemberFields f = Sample();
    f.zip64Sizes = true;
    // Only the uncompressed size passes 32 bits, yet both fixed size fields saturate and both
    // sizes go into the 20-byte extra: tag 1, length 16, uncompressed at 4, compressed at 12.
    f.uncompressedSize = 0x1'2345'6789;
    f.compressedSize = 0x0'0000'0042;
    const LocalHeaderBytes h = BuildLocalHeader(f);
    EXPECT_EQ(Get(h, 4, 2), 45u);
    EXPECT_EQ(Get(h, 18, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Get(h, 22, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Get(h, 28, 2), 20u);
    const std::vector<std::byte> extra = BuildLocalExtra(f);
    ASSERT_EQ(extra.size(), 20u);
    EXPECT_EQ(ReadU16(extra, 0), 1u);
    EXPECT_EQ(ReadU16(extra, 2), 16u);
    EXPECT_EQ(ReadU64(extra, 4), f.uncompressedSize);
    EXPECT_EQ(ReadU64(extra, 12), f.compressedSize);
    f.zip64Sizes = false;
    EXPECT_TRUE(BuildLocalExtra(f).empty());
}

TEST(ZipRoundTrip, Zip64EndRecordsAreFoundAndParseBack) {
    // 70,000 entries exceed 16 bits and the offset exceeds 32 bits, so a ZIP64 end record and a
    // locator come before the plain record.
    const std::uint64_t entries = 70'000, size = 3'000'000, offset = 5'000'000'000;
    const std::vector<std::byte> records = BuildEndRecords(entries, size, offset, 0);
    ASSERT_EQ(records.size(), kZip64EndRecordSize + kZip64LocatorSize + kEndRecordSize);
    // The tail of a file whose directory ends where these records start.
    const std::uint64_t fileSize = offset + size + records.size();
    const auto at = FindEndRecord(records, fileSize);
    ASSERT_TRUE(at);
    // The base, offset + size, maps buffer positions to file positions; the plain record's count
    // stays saturated until the ZIP64 values are applied.
    EndRecord end = ParseEndRecord(records, *at, fileSize - records.size());
    EXPECT_EQ(end.entries, 0xFFFFu);
    // The locator sits just before the plain record and points at offset + size, which is the
    // buffer's first byte.
    const auto locator = ParseZip64Locator(std::span<const std::byte>(records).subspan(*at - kZip64LocatorSize));
    ASSERT_TRUE(locator);
    EXPECT_EQ(locator->endRecordOffset, offset + size);
    ASSERT_TRUE(ApplyZip64EndRecord(records, locator->endRecordOffset, end));
    EXPECT_EQ(end.entries, entries);
    EXPECT_EQ(end.directorySize, size);
    EXPECT_EQ(end.directoryOffset, offset);
    // Within the old limits there is the plain record alone, as before.
    const EndRecordBytes plain = BuildEndRecord(65535, 10, 20, 0);
    // A count of exactly 65535 still fits, so no ZIP64 records are built, unlike the central
    // header's offset of 0xFFFFFFFF.
    EXPECT_EQ(BuildEndRecords(65535, 10, 20, 0), std::vector<std::byte>(plain.begin(), plain.end()));
}

}  // namespace
