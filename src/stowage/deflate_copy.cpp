// The raw deflate loop of the compressing writers: see deflate_copy.h.
#include "stowage/deflate_copy.h"

#include <zlib.h>

namespace quenlet::stowage {

namespace {

// Prefers the message zlib left in the stream, and falls back to the generic text for the return
// code.
int DeflateError(Tcl_Interp* interp, z_stream& zs, int rc) {
    Tcl_SetObjResult(interp,
                     Tcl_ObjPrintf("unexpected zlib deflate error: %s", zs.msg ? zs.msg : zError(rc)));
    return TCL_ERROR;
}

}  // namespace

int StowageStartDeflate(Tcl_Interp* interp, DeflateStream& stream, int level) {
    // Negative window bits ask zlib for raw deflate with a 32 KiB window, without zlib's header or
    // trailer.
    const int rc = stream.init(level, -15);
    return rc == Z_OK ? TCL_OK : DeflateError(interp, *stream.get(), rc);
}

int StowageDeflateCopy(Tcl_Interp* interp, DeflateStream& stream, StowageInput& input, StowageBlock& in,
                       StowageBlock& out, const StowageInputHook& onInput, const StowageOutputHook& output) {
    z_stream& zs = *stream.get();
    const auto outSize = static_cast<uInt>(out.size());
    auto drain = [&]() {
        // Counts the bytes deflate has written so far: with an out block of 32768 bytes and 100
        // still free, 32668 go to output.
        const std::size_t pending = outSize - zs.avail_out;
        zs.next_out = out.data();
        zs.avail_out = outSize;
        return pending == 0 ? TCL_OK : output(out.data(), pending);
    };
    zs.next_out = out.data();
    zs.avail_out = outSize;
    int rc = Z_OK;
    for (;;) {
        // Reads again only once deflate has taken all of the previous block; a read of zero bytes
        // ends the input.
        if (zs.avail_in == 0) {
            const long got = input.read(interp, in.data(), in.size());
            if (got < 0) return TCL_ERROR;
            if (got == 0) break;
            if (onInput) onInput(in.data(), static_cast<std::size_t>(got));
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(got);
        }
        rc = deflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) return DeflateError(interp, zs, rc);
        if (zs.avail_out == 0 && drain() != TCL_OK) return TCL_ERROR;
    }
    // Z_FINISH returns Z_OK while output remains, so each pass drains the block and the loop
    // repeats until Z_STREAM_END.
    do {
        rc = deflate(&zs, Z_FINISH);
        if (rc != Z_OK && rc != Z_STREAM_END) return DeflateError(interp, zs, rc);
        if (drain() != TCL_OK) return TCL_ERROR;
    } while (rc == Z_OK);
    return TCL_OK;
}

}  // namespace quenlet::stowage
