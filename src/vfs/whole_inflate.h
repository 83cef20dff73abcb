// Decoding a whole raw-deflate member in one call (libdeflate), for members small enough to
// hold in memory: which members qualify, and the decoding itself. Tcl-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quenlet::vfs {

// A deflated member is decoded whole when its recorded uncompressed size is at most
// quenlet::kWholeDeflateLimit and its stored bytes are no more than a deflate stream of that
// size needs (the size, a block overhead of 1/16 and 4 KiB): a record that claims more is
// left to the streaming decoder, whose memory stays small whatever the record says.
bool VfsWholeInflateFits(std::int64_t uncompressedSize, std::int64_t storedSize);

enum class VfsWholeInflateStatus {
    Ok,        // the data decoded to exactly the expected size
    Mismatch,  // malformed data, or a stream that ends before or goes past the expected size
    NoMemory,
};

struct VfsWholeInflateResult {
    VfsWholeInflateStatus status = VfsWholeInflateStatus::Mismatch;
    std::unique_ptr<unsigned char[]> bytes;  // `expected` bytes when Ok, else null
};

// Decodes the raw deflate stream in `in` (trailing bytes after its end are allowed) into a
// new buffer of exactly `expected` bytes. No byte is written beyond the buffer whatever the
// data hold.
VfsWholeInflateResult VfsInflateWhole(const unsigned char* in, std::size_t inSize, std::size_t expected);

}  // namespace quenlet::vfs
