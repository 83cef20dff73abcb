// The LZMA loop of the bale writer: see lzma_copy.h.
#include "stowage/lzma_copy.h"

#include <algorithm>

namespace quenlet::stowage {

namespace {

// Short reasons for liblzma's return codes, used in the encoder's error message. Any code not
// listed reads "unknown error".
const char* LzmaReason(lzma_ret rc) {
    switch (rc) {
        case LZMA_MEM_ERROR:
            return "not enough memory";
        case LZMA_MEMLIMIT_ERROR:
            return "memory limit reached";
        case LZMA_OPTIONS_ERROR:
            return "unsupported options";
        case LZMA_DATA_ERROR:
            return "data error";
        case LZMA_BUF_ERROR:
            return "no progress possible";
        case LZMA_PROG_ERROR:
            return "programming error";
        default:
            return "unknown error";
    }
}

int LzmaError(Tcl_Interp* interp, lzma_ret rc) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("unexpected lzma encoder error: %s", LzmaReason(rc)));
    return TCL_ERROR;
}

}  // namespace

// lzma_lzma_preset returns true on failure. The dictionary is cut to the file's size but never
// below LZMA_DICT_SIZE_MIN. For example, a 100-byte file gets LZMA_DICT_SIZE_MIN, and a 1 MiB file
// gets at most 1 MiB.
bool StowageLzmaOptions(int level, std::uint64_t size, lzma_options_lzma& options) {
    if (lzma_lzma_preset(&options, static_cast<std::uint32_t>(level))) return false;
    const std::uint64_t useful = std::max<std::uint64_t>(size, LZMA_DICT_SIZE_MIN);
    // The narrowing cast cannot lose bits, because the minimum never exceeds the preset's 32-bit
    // size.
    options.dict_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(options.dict_size, useful));
    return true;
}

int StowageStartLzma(Tcl_Interp* interp, LzmaStream& stream, const lzma_options_lzma& options,
                     unsigned char (&header)[kLzmaHeaderSize]) {
    // The filter chain takes a non-const options pointer, so it is given a local copy.
    lzma_options_lzma copy = options;
    const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &copy}, {LZMA_VLI_UNKNOWN, nullptr}};
    // The header is encoded before the encoder starts, so a failure leaves the stream unused.
    lzma_ret rc = lzma_properties_encode(&filters[0], header);
    if (rc == LZMA_OK) rc = lzma_raw_encoder(stream.get(), filters);
    return rc == LZMA_OK ? TCL_OK : LzmaError(interp, rc);
}

int StowageLzmaCopy(Tcl_Interp* interp, LzmaStream& stream, StowageInput& input, StowageBlock& in,
                    StowageBlock& out, const StowageOutputHook& output) {
    lzma_stream& ls = *stream.get();
    // The encoder's output so far is the block size minus the space it left. The window is reset
    // before the bytes are handed on, and an empty block is not passed to `output`.
    auto drain = [&]() {
        const std::size_t pending = out.size() - ls.avail_out;
        ls.next_out = out.data();
        ls.avail_out = out.size();
        return pending == 0 ? TCL_OK : output(out.data(), pending);
    };
    ls.next_out = out.data();
    ls.avail_out = out.size();
    lzma_action action = LZMA_RUN;
    for (;;) {
        // A new block is read only when the last one is used up. A read of zero switches to
        // LZMA_FINISH for good, and no further reads follow.
        if (ls.avail_in == 0 && action == LZMA_RUN) {
            const long got = input.read(interp, in.data(), in.size());
            if (got < 0) return TCL_ERROR;
            if (got == 0) {
                action = LZMA_FINISH;
            } else {
                ls.next_in = in.data();
                ls.avail_in = static_cast<std::size_t>(got);
            }
        }
        // Under LZMA_FINISH the call keeps returning LZMA_OK until the end marker is written, so
        // the loop goes on without reading.
        const lzma_ret rc = lzma_code(&ls, action);
        if (rc != LZMA_OK && rc != LZMA_STREAM_END) return LzmaError(interp, rc);
        // The block is drained when full, so that the encoder has room again, and once at the end
        // for the last partial block.
        if ((ls.avail_out == 0 || rc == LZMA_STREAM_END) && drain() != TCL_OK) return TCL_ERROR;
        if (rc == LZMA_STREAM_END) return TCL_OK;
    }
}

}  // namespace quenlet::stowage
