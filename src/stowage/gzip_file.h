// Owner of a zlib gzip file handle: closed when it goes out of scope unless
// closed explicitly, which reports zlib's status.
#pragma once

#include <zlib.h>

#include <utility>

namespace quenlet::stowage {

class GzFile {
public:
    GzFile() = default;
    explicit GzFile(gzFile file) : file_(file) {}
    GzFile(const GzFile&) = delete;
    GzFile& operator=(const GzFile&) = delete;
    ~GzFile() { close(); }

    gzFile get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    // Returns gzclose's status, Z_OK when nothing was open.
    int close() { return file_ ? gzclose(std::exchange(file_, nullptr)) : Z_OK; }

private:
    gzFile file_ = nullptr;
};

// Opens a file for zlib by its native name as Tcl_FSGetNativePath gives it: bytes in the
// system encoding on POSIX systems, UTF-16 on Windows (zlib's wide-name variant).
inline gzFile OpenGzipNative(const void* nativePath, const char* mode) {
#ifdef _WIN32
    return gzopen_w(static_cast<const wchar_t*>(nativePath), mode);
#else
    return gzopen(static_cast<const char*>(nativePath), mode);
#endif
}

}  // namespace quenlet::stowage
