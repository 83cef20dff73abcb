// RAII owners for zlib's deflate and inflate streams: a stream whose init call
// succeeded is ended exactly once, by end() or when it goes out of scope.
#pragma once

#include <zlib.h>

namespace quenlet {

template <int (*End)(z_streamp)>
class ZlibStream {
public:
    ZlibStream() = default;
    ZlibStream(const ZlibStream&) = delete;
    ZlibStream& operator=(const ZlibStream&) = delete;
    ~ZlibStream() { end(); }

    // Ends the stream now; returns zlib's status (Z_OK when it was not live).
    int end() {
        if (!live_) return Z_OK;
        live_ = false;
        return End(&stream_);
    }
    z_stream* get() { return &stream_; }
    z_stream* operator->() { return &stream_; }

protected:
    // Takes the status of the init call: the stream is live once it is Z_OK.
    int started(int code) {
        live_ = code == Z_OK;
        return code;
    }
    z_stream stream_{};

private:
    bool live_ = false;
};

// `windowBits` as zlib's deflateInit2 takes it (negative: raw deflate, no
// header or checksum; 16 added: the gzip wrapper); memory level 9 unless given, default strategy.
class DeflateStream : public ZlibStream<deflateEnd> {
public:
    int init(int level, int windowBits, int memLevel = 9) {
        return started(deflateInit2(&stream_, level, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY));
    }
};

class InflateStream : public ZlibStream<inflateEnd> {
public:
    int init(int windowBits) { return started(inflateInit2(&stream_, windowBits)); }
};

}  // namespace quenlet
