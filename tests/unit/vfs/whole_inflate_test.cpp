#include "vfs/whole_inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/whole_deflate.h"
#include "deflate_samples.h"

using namespace quenlet::vfs;

namespace {

using samples::Bytes;
using samples::RawDeflate;
using samples::SampleText;

TEST(WholeInflate, DecodesToExactlyTheExpectedSize) {
    const Bytes plain = SampleText(300000);
    Bytes packed = RawDeflate(plain);
    packed.insert(packed.end(), {0xde, 0xad});  // bytes after the stream's end do not matter
    const VfsWholeInflateResult r = VfsInflateWhole(packed.data(), packed.size(), plain.size());
    ASSERT_EQ(r.status, VfsWholeInflateStatus::Ok);
    EXPECT_EQ(std::memcmp(r.bytes.get(), plain.data(), plain.size()), 0);
}

TEST(WholeInflate, EmptyStream) {
    const Bytes packed = RawDeflate({});
    EXPECT_EQ(VfsInflateWhole(packed.data(), packed.size(), 0).status, VfsWholeInflateStatus::Ok);
}

// A recorded size that differs from what the stream holds, either way, and damaged or cut
// data are all refused, and nothing is written past the buffer (the sanitizer build checks).
TEST(WholeInflate, RefusesWhatDoesNotDecodeToTheExpectedSize) {
    const Bytes plain = SampleText(100000);
    Bytes packed = RawDeflate(plain);
    Bytes damaged = packed;
    damaged[0] |= 0x06;  // the reserved block type
    struct Case {
        const char* what;
        const Bytes* data;
        std::size_t inSize;
        std::size_t expected;
    } cases[] = {
        {"recorded smaller", &packed, packed.size(), plain.size() - 1},
        {"recorded much smaller", &packed, packed.size(), 10},
        {"recorded larger", &packed, packed.size(), plain.size() + 1},
        {"damaged", &damaged, damaged.size(), plain.size()},
        {"cut short", &packed, packed.size() / 2, plain.size()},
        {"no data", &packed, 0, plain.size()},
    };
    for (const Case& c : cases) {
        const VfsWholeInflateResult r = VfsInflateWhole(c.data->data(), c.inSize, c.expected);
        EXPECT_EQ(r.status, VfsWholeInflateStatus::Mismatch) << c.what;
        EXPECT_EQ(r.bytes, nullptr) << c.what;
    }
}

TEST(WholeInflate, WhichMembersFit) {
    constexpr auto kLimit = static_cast<std::int64_t>(quenlet::kWholeDeflateLimit);
    struct Case {
        std::int64_t uncompressed, stored;
        bool fits;
    } cases[] = {
        {0, 2, true},
        {kLimit, kLimit / 3, true},
        {kLimit, kLimit + kLimit / 16 + 4096, true},
        {kLimit, kLimit + kLimit / 16 + 4097, false},  // more stored bytes than a stream needs
        {kLimit + 1, 1000, false},
        {100, 100000000000, false},
        {-1, 10, false},
        {10, -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VfsWholeInflateFits(c.uncompressed, c.stored), c.fits) << c.uncompressed << " " << c.stored;
    }
}

}  // namespace
