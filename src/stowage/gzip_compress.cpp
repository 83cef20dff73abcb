// One gzip member from a source channel: see gzip_compress.h.
#include "stowage/gzip_compress.h"

#include <cstddef>

#include "common/zlib_stream.h"
#include "formats/gzip/member.h"
#include "stowage/archive_io.h"
#include "stowage/block_buffer.h"
#include "stowage/deflate_whole.h"
#include "stowage/fail.h"

namespace quenlet::stowage {

namespace {

constexpr int kCopyBlock = 32768;
// zlib's gzip writer works with memory level 8; streaming keeps its output as it was.
constexpr int kGzipMemLevel = 8;

int ReadFailed(Tcl_Interp* interp, const GzipSource& source) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("error reading \"%s\": %s", Tcl_GetString(source.name),
                                           Tcl_PosixError(interp)));
    return TCL_ERROR;
}

int Put(Tcl_Interp* interp, gzFile out, const void* data, std::size_t length) {
    // Calls stay below what gzwrite's unsigned count takes.
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const unsigned step = length > (1u << 30) ? (1u << 30) : static_cast<unsigned>(length);
        if (gzwrite(out, bytes, step) < static_cast<int>(step)) return StowageFail(interp, "error writing compressed data");
        bytes += step;
        length -= step;
    }
    return TCL_OK;
}

// Fills `buffer` from the source; returns the bytes read (fewer than `capacity` at the end of
// the file) or -1 after a read error.
long Fill(const GzipSource& source, unsigned char* buffer, std::size_t capacity) {
    std::size_t filled = 0;
    while (filled < capacity) {
        const long got = StowageReadInput(source.channel, buffer + filled, capacity - filled, source.virtualInput);
        if (got < 0) return -1;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<long>(filled);
}

// zlib's deflate with the gzip wrapper over `first` (bytes already read) and the rest of the source.
int Stream(Tcl_Interp* interp, const GzipSource& source, int level, gzFile out, const unsigned char* first,
           std::size_t firstLength) {
    DeflateStream stream;
    const int rc = stream.init(level, 16 + MAX_WBITS, kGzipMemLevel);
    if (rc != Z_OK) return StowageFail(interp, "error writing compressed data");
    StowageBlock in, compressed;
    if (in.allocate(interp, kCopyBlock) != TCL_OK || compressed.allocate(interp, kCopyBlock) != TCL_OK)
        return TCL_ERROR;
    z_stream& zs = *stream.get();
    zs.next_in = const_cast<unsigned char*>(first);
    zs.avail_in = static_cast<uInt>(firstLength);
    bool atEnd = false;
    for (;;) {
        if (zs.avail_in == 0 && !atEnd) {
            const long got = StowageReadInput(source.channel, in.data(), in.size(), source.virtualInput);
            if (got < 0) return ReadFailed(interp, source);
            atEnd = got == 0;
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(got);
        }
        zs.next_out = compressed.data();
        zs.avail_out = static_cast<uInt>(compressed.size());
        const int step = deflate(&zs, atEnd ? Z_FINISH : Z_NO_FLUSH);
        if (step != Z_OK && step != Z_STREAM_END && step != Z_BUF_ERROR)
            return StowageFail(interp, "error writing compressed data");
        if (Put(interp, out, compressed.data(), compressed.size() - zs.avail_out) != TCL_OK) return TCL_ERROR;
        if (step == Z_STREAM_END) return TCL_OK;
    }
}

}  // namespace

int StowageGzipCompress(Tcl_Interp* interp, const GzipSource& source, int level, gzFile out) {
    StowageWholeDeflate whole;
    // One byte more than announced, to see the end of the file in the same pass.
    if (source.size < 0 || !StowageDeflatesWhole(source.size) ||
        !whole.reserve(static_cast<std::size_t>(source.size) + 1, level)) {
        return Stream(interp, source, level, out, nullptr, 0);
    }
    const long got = Fill(source, whole.input(), whole.capacity());
    if (got < 0) return ReadFailed(interp, source);
    const auto length = static_cast<std::size_t>(got);
    // The file grew while it was read: what was read goes first into the stream.
    if (length == whole.capacity()) return Stream(interp, source, level, out, whole.input(), length);

    const std::size_t compressedLength = whole.compress(interp, length);
    if (compressedLength == 0) return TCL_ERROR;
    const gzip::HeaderBytes header = gzip::BuildHeader(level);
    const gzip::TrailerBytes trailer = gzip::BuildTrailer(libdeflate_crc32(0, whole.input(), length), length);
    if (Put(interp, out, header.data(), header.size()) != TCL_OK ||
        Put(interp, out, whole.output(), compressedLength) != TCL_OK ||
        Put(interp, out, trailer.data(), trailer.size()) != TCL_OK) {
        return TCL_ERROR;
    }
    return TCL_OK;
}

}  // namespace quenlet::stowage
