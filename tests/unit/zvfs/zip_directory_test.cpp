#include "zvfs/zip_directory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "zvfs/memory_source.h"
#include "zip_bytes.h"
#include "zvfs/zip_member.h"
#include "formats/zip/records.h"

using namespace quenlet::zvfs;
using zvfs_test::ByteWriter;
using quenlet::zvfs::MemorySource;

namespace {

// An archive without member data: `prefix` bytes, a central directory with
// the given records, and an end record.
std::vector<std::byte> Archive(const std::vector<zvfs_test::CentralFields>& records, std::size_t prefix = 0,
                               const std::string& comment = "") {
    ByteWriter w;
    w.bytes.resize(prefix, std::byte{'.'});
    const std::size_t start = w.Size();
    for (const auto& r : records) zvfs_test::CentralHeader(w, r);
    zvfs_test::EndRecord(w, records.size(), w.Size() - start, start, comment);
    return w.bytes;
}

bool Read(std::vector<std::byte> bytes, ZipDirectory& dir, std::string& error) {
    MemorySource source(std::move(bytes));
    return ReadZipDirectory(source, dir, error);
}

}  // namespace

TEST(ZipDirectory, ReadsRecordsInOrder) {
    ZipDirectory dir;
    std::string error;
    ASSERT_TRUE(Read(Archive({{.name = "a/", .offset = 0},
                              {.name = "a/b.txt", .crc = 0x80000001, .csize = 3, .usize = 4, .offset = 9}},
                             40, "comment"),
                     dir, error))
        << error;
    ASSERT_EQ(dir.members.size(), 2u);
    EXPECT_EQ(dir.members[0].name, "a/");
    EXPECT_EQ(dir.members[1].name, "a/b.txt");
    EXPECT_EQ(dir.members[1].crc32, 0x80000001u);
    EXPECT_EQ(dir.members[1].localHeaderOffset, 9u);
    EXPECT_FALSE(dir.zip64);
}

TEST(ZipDirectory, EmptyArchiveOfTwentyTwoBytes) {
    ZipDirectory dir;
    std::string error;
    ASSERT_TRUE(Read(Archive({}), dir, error));
    EXPECT_TRUE(dir.members.empty());
}

TEST(ZipDirectory, Failures) {
    struct Case {
        const char* what;
        std::vector<std::byte> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"no end record", std::vector<std::byte>(100, std::byte{'z'}), kBadEndRecord});
    cases.push_back({"empty file", {}, kBadEndRecord});
    {
        auto bytes = Archive({{.name = "x"}});
        bytes[1] = std::byte{'Q'};  // central header signature broken
        cases.push_back({"bad signature", bytes, kBadCentralRecord});
    }
    {
        ByteWriter w;  // directory size larger than the file before it
        zvfs_test::EndRecord(w, 1, 1000, 0);
        cases.push_back({"size beyond file", w.bytes, kBadCentralRecord});
    }
    {
        ByteWriter w;  // more records claimed than the directory holds
        const std::size_t start = w.Size();
        zvfs_test::CentralHeader(w, {.name = "x"});
        zvfs_test::EndRecord(w, 2, w.Size() - start, start);
        cases.push_back({"count beyond directory", w.bytes, kBadCentralRecord});
    }
    {
        ByteWriter w;  // a name longer than the directory
        const std::size_t start = w.Size();
        zvfs_test::CentralHeader(w, {.name = "abc"});
        w.bytes[start + 28] = std::byte{0xFF};
        zvfs_test::EndRecord(w, 1, w.Size() - start, start);
        cases.push_back({"name beyond directory", w.bytes, kBadCentralRecord});
    }
    {
        ByteWriter w;  // a huge count with a tiny directory must not reserve memory
        zvfs_test::EndRecord(w, 0xFFFF, 0, 0);
        cases.push_back({"huge count", w.bytes, kBadCentralRecord});
    }
    for (auto& c : cases) {
        ZipDirectory dir;
        std::string error;
        EXPECT_FALSE(Read(c.bytes, dir, error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
    }
}

TEST(ZipDirectory, Zip64EndRecordThroughLocator) {
    // A directory of two records announced only through the ZIP64 end record.
    ByteWriter w;
    w.Text("data");
    const std::size_t start = w.Size();
    zvfs_test::CentralHeader(w, {.name = "one"});
    zvfs_test::CentralHeader(w, {.name = "two",
                                 .usize = 0xFFFFFFFF,
                                 .extra = zvfs_test::Zip64Extra(zvfs_test::Le64(0x1'0000'0000ULL))});
    const std::size_t size = w.Size() - start;
    const std::size_t zip64At = w.Size();
    w.U32(0x06064b50).U64(44).U16(45).U16(45).U32(0).U32(0).U64(2).U64(2).U64(size).U64(start);
    w.U32(0x07064b50).U32(0).U64(zip64At).U32(1);
    zvfs_test::EndRecord(w, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);

    for (bool locatorOffsetWrong : {false, true}) {
        auto bytes = w.bytes;
        if (locatorOffsetWrong) bytes[zip64At + 56 + 8] = std::byte{0x7F};  // record found before locator
        ZipDirectory dir;
        std::string error;
        ASSERT_TRUE(Read(bytes, dir, error)) << error;
        EXPECT_TRUE(dir.zip64);
        ASSERT_EQ(dir.members.size(), 2u);
        EXPECT_EQ(dir.members[1].name, "two");
        EXPECT_EQ(dir.members[1].uncompressedSize, 0x1'0000'0000ULL);
    }
}

TEST(ZipDirectory, DamagedArchivesNeverReadOutsideTheirBytes) {
    // A small archive with local headers, a ZIP64 locator and record, and a comment.
    ByteWriter w;
    std::vector<std::uint32_t> offsets;
    for (const char* name : {"a.txt", "dir/b.txt"}) {
        offsets.push_back(static_cast<std::uint32_t>(w.Size()));
        w.U32(0x04034b50).U16(20).U16(0).U16(0).U16(0).U16(0).U32(0).U32(3).U32(3);
        w.U16(std::strlen(name)).U16(0).Text(name).Text("xyz");
    }
    const std::size_t start = w.Size();
    zvfs_test::CentralHeader(w, {.name = "a.txt", .csize = 3, .usize = 3, .offset = offsets[0]});
    zvfs_test::CentralHeader(w, {.name = "dir/b.txt",
                                 .csize = 0xFFFFFFFF,
                                 .usize = 3,
                                 .offset = offsets[1],
                                 .extra = zvfs_test::Zip64Extra(zvfs_test::Le64(3))});
    const std::size_t size = w.Size() - start;
    const std::size_t zip64At = w.Size();
    w.U32(0x06064b50).U64(44).U16(45).U16(45).U32(0).U32(0).U64(2).U64(2).U64(size).U64(start);
    w.U32(0x07064b50).U32(0).U64(zip64At).U32(1);
    zvfs_test::EndRecord(w, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, "note");
    {
        ZipDirectory dir;
        std::string error;
        ASSERT_TRUE(Read(w.bytes, dir, error)) << error;
        ASSERT_EQ(dir.members.size(), 2u);
    }

    // Random bytes overwritten, and random cuts; every outcome is a clean result.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        auto bytes = w.bytes;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            bytes[rng() % bytes.size()] = std::byte(rng() % 4 == 0 ? 0xFF : rng() & 0xFF);
        }
        if (round % 5 == 0) bytes.resize(rng() % bytes.size());
        MemorySource source(bytes);
        ZipDirectory dir;
        std::string error;
        if (!ReadZipDirectory(source, dir, error)) {
            EXPECT_TRUE(error == kBadEndRecord || error == kBadCentralRecord);
            continue;
        }
        for (const ZipMember& m : dir.members) {
            const auto data =
                LocateMemberData(source, m.localHeaderOffset);
            if (data) {
                EXPECT_LE(m.localHeaderOffset + kLocalHeaderSize, bytes.size());
            }
        }
    }
}

TEST(ZipDirectory, OffsetsOfAnArchiveWithBytesInFront) {
    // `prefix` bytes, then a directory whose end record states its offset as the actual
    // start plus `statedDelta`; with `zip64`, through a ZIP64 end record whose locator
    // is off by the same amount. Where the stated offset does not lead to a central
    // record, the difference moves every member offset, if it can move them all and the
    // first member's local header is not in place while missing at the shifted offset.
    struct Case {
        const char* what;
        std::size_t prefix;
        std::int64_t statedDelta;
        bool zip64;
        std::vector<std::uint32_t> offsets;
        std::int64_t wantShift;
        std::vector<std::uint64_t> wantOffsets;
        bool decoy = false;  // a central record of another archive at byte 100 of the stub
        std::vector<std::size_t> localHeadersAt = {};  // local header signatures in the prefix
    };
    const Case cases[] = {
        {"no bytes in front", 0, 0, false, {0, 9}, 0, {0, 9}},
        {"stub, offsets adjusted", 1000, 0, false, {1000, 1009}, 0, {1000, 1009}},
        {"stub, offsets as in the plain archive", 1000, -1000, false, {0, 9}, 1000, {1000, 1009}},
        {"the same through ZIP64 records", 1000, -1000, true, {0, 9}, 1000, {1000, 1009}},
        {"stated past the directory, every offset stays >= 0", 40, 5, false, {20, 30}, -5, {15, 25}},
        {"stated past the directory, one offset would go below 0", 40, 50, false, {60, 10}, 0, {60, 10}},
        {"stated offset on a central record in the stub", 300, -200, false, {0, 9}, 0, {0, 9}, true},
        {"only the stated offset wrong: first local header in place",
         100,
         -60,
         false,
         {0, 9},
         0,
         {0, 9},
         false,
         {0}},
        {"a stub holding a local header itself, offsets unadjusted",
         1000,
         -900,
         false,
         {0, 9},
         900,
         {900, 909},
         false,
         {0, 900}},
    };
    for (const Case& c : cases) {
        ByteWriter w;
        w.bytes.resize(c.prefix, std::byte{'.'});
        for (std::size_t at : c.localHeadersAt) {
            const std::byte signature[] = {std::byte{'P'}, std::byte{'K'}, std::byte{3}, std::byte{4}};
            std::copy(std::begin(signature), std::end(signature),
                      w.bytes.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (c.decoy) {
            ByteWriter decoy;
            zvfs_test::CentralHeader(decoy, {.name = "decoy"});
            std::copy(decoy.bytes.begin(), decoy.bytes.end(), w.bytes.begin() + 100);
        }
        const std::size_t start = w.Size();
        zvfs_test::CentralHeader(w, {.name = "one", .offset = c.offsets[0]});
        zvfs_test::CentralHeader(w, {.name = "two", .offset = c.offsets[1]});
        const std::size_t size = w.Size() - start;
        const auto stated = static_cast<std::uint64_t>(static_cast<std::int64_t>(start) + c.statedDelta);
        if (c.zip64) {
            const std::size_t zip64At = w.Size();
            const auto statedZip64At =
                static_cast<std::uint64_t>(static_cast<std::int64_t>(zip64At) + c.statedDelta);
            w.U32(0x06064b50).U64(44).U16(45).U16(45).U32(0).U32(0).U64(2).U64(2).U64(size).U64(stated);
            w.U32(0x07064b50).U32(0).U64(statedZip64At).U32(1);
            zvfs_test::EndRecord(w, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
        } else {
            zvfs_test::EndRecord(w, 2, size, static_cast<std::uint32_t>(stated));
        }
        ZipDirectory dir;
        std::string error;
        ASSERT_TRUE(Read(w.bytes, dir, error)) << c.what << ": " << error;
        EXPECT_EQ(dir.zip64, c.zip64) << c.what;
        EXPECT_EQ(dir.offsetShift, c.wantShift) << c.what;
        ASSERT_EQ(dir.members.size(), 2u) << c.what;
        EXPECT_EQ(dir.members[0].localHeaderOffset, c.wantOffsets[0]) << c.what;
        EXPECT_EQ(dir.members[1].localHeaderOffset, c.wantOffsets[1]) << c.what;
    }
}

// The directory is read a window at a time: records of every size, up to the largest one a
// record can be (name, extra field and comment of 65,535 bytes each), cross the windows'
// edges and still come out whole, and one cut short at the directory's end still fails.
TEST(ZipDirectory, LargeDirectoriesAreReadAcrossWindows) {
    std::vector<zvfs_test::CentralFields> records;
    std::mt19937 random(3);
    for (int i = 0; i < 60; ++i) {
        const std::size_t commentSize = i == 7 ? 65535 : random() % 30000;
        records.push_back(
            {.name = std::string(i == 7 ? 65535 : 1 + random() % 300, static_cast<char>('a' + i % 26)),
             .offset = static_cast<std::uint32_t>(i),
             .extra = std::string(i == 7 ? 65535 : 0, 'x'),
             .comment = std::string(commentSize, 'c')});
    }
    ZipDirectory dir;
    std::string error;
    std::vector<std::byte> bytes = Archive(records);
    ASSERT_GT(bytes.size(), 3u * 256 * 1024);
    ASSERT_TRUE(Read(bytes, dir, error)) << error;
    ASSERT_EQ(dir.members.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(dir.members[i].name, records[i].name) << i;
        EXPECT_EQ(dir.members[i].localHeaderOffset, i) << i;
    }
    // The end record claims one more record than the directory holds.
    ByteWriter w;
    for (const auto& r : records) zvfs_test::CentralHeader(w, r);
    zvfs_test::EndRecord(w, records.size() + 1, w.Size(), 0);
    EXPECT_FALSE(Read(w.bytes, dir, error));
    EXPECT_EQ(error, kBadCentralRecord);
}
