// RAII owner for a liblzma stream: whatever an init call set up is released exactly once,
// when the owner goes out of scope.
#pragma once

#include <lzma.h>

namespace quenlet {

class LzmaStream {
public:
    LzmaStream() = default;
    LzmaStream(const LzmaStream&) = delete;
    LzmaStream& operator=(const LzmaStream&) = delete;
    ~LzmaStream() { lzma_end(&stream_); }

    lzma_stream* get() { return &stream_; }
    lzma_stream* operator->() { return &stream_; }

private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
};

}  // namespace quenlet
