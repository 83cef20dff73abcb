// Test data for the decoding tests: text-like bytes with some noise, so that matches and
// literals both occur, and zlib's raw deflate of them as the readers' members hold it.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quenlet::vfs::samples {

using Bytes = std::vector<unsigned char>;

inline Bytes SampleText(std::size_t size) {
    Bytes out(size);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = (i % 97 < 80) ? static_cast<unsigned char>("archive member "[i % 15])
                               : static_cast<unsigned char>(x >> 24);
    }
    return out;
}

inline Bytes RawDeflate(const Bytes& in, int level = 9) {
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&s, in.size()));
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

}  // namespace quenlet::vfs::samples
