/*
 * Compares the gzip header and trailer from BuildHeader and BuildTrailer with the bytes zlib's own
 * gzip wrapper writes, for every compression level. The trailer is the CRC-32 followed by the
 * size, each as four little-endian bytes, and the size is taken modulo 2^32.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/gzip/member.h"

namespace {

using namespace quenlet::gzip;

// What zlib's own gzip wrapper writes for `data` at `level`.
std::vector<unsigned char> ZlibGzip(const std::string& data, int level) {
    z_stream zs{};
    // windowBits 31 is 15 plus 16, which asks zlib's deflate for a gzip wrapper.
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound plus some slack lets a single Z_FINISH call finish the stream.
    std::vector<unsigned char> out(deflateBound(&zs, data.size()) + 32);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

TEST(GzipHeader, SameBytesAsZlibsGzipWriterAtEveryLevel) {
    for (int level = 0; level <= 9; ++level) {
        const std::vector<unsigned char> z = ZlibGzip("some bytes to frame", level);
        const HeaderBytes h = BuildHeader(level);
        // Only the header's length is compared, because the deflate body follows it.
        ASSERT_GE(z.size(), h.size());
        EXPECT_EQ(std::memcmp(h.data(), z.data(), h.size()), 0) << "level " << level;
    }
}

TEST(GzipTrailer, SameBytesAsZlibsGzipWriter) {
    const std::string data(100000, 'q');
    const std::vector<unsigned char> z = ZlibGzip(data, 6);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    const TrailerBytes t = BuildTrailer(static_cast<std::uint32_t>(crc), data.size());
    EXPECT_EQ(std::memcmp(t.data(), z.data() + z.size() - t.size(), t.size()), 0);
}

TEST(GzipTrailer, SizeIsTakenModulo4GiB) {
    // (5 << 32) + 0x0A0B0C0D keeps only 0x0A0B0C0D. Both values are written low byte first.
    const TrailerBytes t = BuildTrailer(0x11223344, (std::uint64_t{5} << 32) + 0x0A0B0C0D);
    const TrailerBytes want{std::byte{0x44}, std::byte{0x33}, std::byte{0x22}, std::byte{0x11},
                            std::byte{0x0D}, std::byte{0x0C}, std::byte{0x0B}, std::byte{0x0A}};
    EXPECT_EQ(t, want);
}

}  // namespace
