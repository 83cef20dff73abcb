// Whole-buffer deflate through libdeflate, for members small enough to hold in memory:
// the size bound that decides between it and zlib's streaming, and owners for libdeflate's
// compressor and decompressor.
#pragma once

#include <libdeflate.h>

#include <cstddef>
#include <memory>

namespace quenlet {

// Members of at most this many bytes (uncompressed) are compressed and decompressed in one
// call through libdeflate; larger ones stream through zlib, so memory stays bounded.
inline constexpr std::size_t kWholeDeflateLimit = std::size_t{32} << 20;

struct FreeDeflateCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct FreeDeflateDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using DeflateCompressor = std::unique_ptr<libdeflate_compressor, FreeDeflateCompressor>;
using DeflateDecompressor = std::unique_ptr<libdeflate_decompressor, FreeDeflateDecompressor>;

}  // namespace quenlet
