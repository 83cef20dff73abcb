#include "vfs/whole_inflate.h"

#include <new>

#include "common/whole_deflate.h"

namespace quenlet::vfs {

bool VfsWholeInflateFits(std::int64_t uncompressedSize, std::int64_t storedSize) {
    constexpr auto kLimit = static_cast<std::int64_t>(quenlet::kWholeDeflateLimit);
    if (uncompressedSize < 0 || uncompressedSize > kLimit || storedSize < 0) return false;
    return storedSize <= uncompressedSize + uncompressedSize / 16 + 4096;
}

VfsWholeInflateResult VfsInflateWhole(const unsigned char* in, std::size_t inSize, std::size_t expected) {
    VfsWholeInflateResult result;
    const quenlet::DeflateDecompressor decompressor(libdeflate_alloc_decompressor());
    // Not cleared: libdeflate writes every byte it reports.
    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[expected > 0 ? expected : 1]);
    if (!decompressor || !out) {
        result.status = VfsWholeInflateStatus::NoMemory;
        return result;
    }
    std::size_t used = 0;
    std::size_t produced = 0;
    // A stream that goes on past `expected` bytes fails for want of room (its bytes beyond
    // are never written); one that ends early reports fewer bytes.
    const libdeflate_result rc = libdeflate_deflate_decompress_ex(decompressor.get(), in, inSize, out.get(),
                                                                  expected, &used, &produced);
    if (rc != LIBDEFLATE_SUCCESS || produced != expected) return result;
    result.status = VfsWholeInflateStatus::Ok;
    result.bytes = std::move(out);
    return result;
}

}  // namespace quenlet::vfs
