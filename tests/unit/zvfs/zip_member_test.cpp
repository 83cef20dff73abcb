#include "zvfs/zip_member.h"

#include <gtest/gtest.h>

#include "zvfs/memory_source.h"
#include "zip_bytes.h"

using namespace quenlet::zvfs;
using zvfs_test::ByteWriter;

namespace {

std::vector<std::byte> LocalHeaderAt(std::size_t offset, std::uint16_t flags, std::uint32_t csize,
                                     std::uint32_t usize) {
    ByteWriter w;
    w.bytes.resize(offset, std::byte{'-'});
    w.U32(0x04034b50).U16(20).U16(flags).U16(8).U16(0).U16(0).U32(0).U32(csize).U32(usize);
    w.U16(4).U16(3).Text("name").Text("xyz").Text("DATA");
    return w.bytes;
}

}  // namespace

TEST(ZipMember, DataStartAndFlagsWhateverTheLocalSizes) {
    // Only the local header's flags and lengths are used; its sizes, whatever they hold
    // (agreeing, deferred to a data descriptor or ZIP64, or disagreeing with the central
    // directory's), change nothing.
    struct Case {
        const char* what;
        std::uint16_t flags;
        std::uint32_t csize, usize;
    };
    const Case cases[] = {
        {"plain header, same sizes", 0, 0x1234, 0x5678},
        {"plain header, other sizes", 0, 4, 11000},
        {"data descriptor", 8, 0, 0},
        {"zip64 sizes", 0, 0xFFFFFFFF, 0xFFFFFFFF},
        {"encrypted", 1, 4, 9},
    };
    for (const Case& c : cases) {
        quenlet::zvfs::MemorySource source(LocalHeaderAt(10, c.flags, c.csize, c.usize));
        const auto data = LocateMemberData(source, 10);
        ASSERT_TRUE(data) << c.what;
        EXPECT_EQ(data->dataStart, 10u + 30 + 4 + 3) << c.what;
        EXPECT_EQ(data->localFlags, c.flags) << c.what;
    }
}

TEST(ZipMember, MissingOrShortHeader) {
    auto bytes = LocalHeaderAt(0, 0, 4, 4);
    quenlet::zvfs::MemorySource whole(bytes);
    EXPECT_FALSE(LocateMemberData(whole, 1));                  // no signature there
    EXPECT_FALSE(LocateMemberData(whole, bytes.size() - 29));  // header cut by the end
    EXPECT_FALSE(LocateMemberData(whole, 0xFFFFFFFFFFFFULL));  // far beyond the file
    bytes.resize(29);
    quenlet::zvfs::MemorySource cut(bytes);
    EXPECT_FALSE(LocateMemberData(cut, 0));
}
