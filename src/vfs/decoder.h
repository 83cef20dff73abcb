// Step decoders for compressed member data: raw deflate (zlib) and LZMA with the
// 5-byte header (properties byte, 4-byte little-endian dictionary size) and no size
// field. Both are driven like a zlib stream: hand over input, ask for output, repeat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "vfs/entry_tree.h"

namespace quenlet::vfs {

class VfsDecoder {
public:
    enum class Status {
        Ok,     // stopped because the input is used up or the output room is full
        End,    // the stream's end was reached
        Error,  // malformed data, input exhausted before the output, or no memory; see code
    };
    // What went wrong, for Error.
    enum class Fault {
        None,
        Corrupt,    // the data are not a valid stream of the method
        Truncated,  // the input ended before the stream did
        NoMemory,
    };
    struct Result {
        Status status = Status::Ok;
        std::size_t produced = 0;
        Fault fault = Fault::None;
    };

    virtual ~VfsDecoder() = default;

    // Makes `size` bytes at `data` the next input. They must stay valid until used up.
    // `last` says that no input follows them.
    virtual void SetInput(const unsigned char* data, std::size_t size, bool last) = 0;
    virtual std::size_t InputAvailable() const = 0;
    // Decodes into `room` bytes at `out`.
    virtual Result Decode(unsigned char* out, std::size_t room) = 0;
    // Back to the state before the first input byte. False when that fails.
    virtual bool Restart() = 0;

    // A decoder for `method`, or null for stored data. `uncompressedSize` bounds the
    // memory that the LZMA dictionary may take (no match reaches further back).
    static std::unique_ptr<VfsDecoder> Create(VfsMethod method, std::uint64_t uncompressedSize);
};

}  // namespace quenlet::vfs
