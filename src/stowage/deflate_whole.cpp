// Whole-file deflate through libdeflate: see deflate_whole.h.
#include "stowage/deflate_whole.h"

#include <zlib.h>

namespace quenlet::stowage {

namespace {

// Index: zlib's level. Measured on the writer benchmarks' files (a tree of 13,000 files of
// this machine and 32 MiB slices of its libraries and documents): libdeflate's level 1 is
// smaller than zlib's 1 and 2, its 2 smaller than zlib's 3, and from 4 on each level is
// slightly smaller than zlib's of the same number and two to three times as fast.
constexpr int kLibdeflateLevels[10] = {0, 1, 1, 2, 4, 5, 6, 7, 8, 9};
constexpr int kZlibDefaultLevel = 6;

// libdeflate stores inputs up to about this length as they are.
constexpr Tcl_WideInt kShortestWhole = 64;

}  // namespace

int StowageLibdeflateLevel(int zlibLevel) {
    if (zlibLevel == Z_DEFAULT_COMPRESSION) zlibLevel = kZlibDefaultLevel;
    if (zlibLevel < 0) zlibLevel = 0;
    if (zlibLevel > 9) zlibLevel = 9;
    return kLibdeflateLevels[zlibLevel];
}

bool StowageDeflatesWhole(Tcl_WideInt size) {
    return size >= kShortestWhole && size <= static_cast<Tcl_WideInt>(kWholeDeflateLimit);
}

bool StowageWholeDeflate::reserve(std::size_t capacity, int zlibLevel) {
    compressor_.reset(libdeflate_alloc_compressor(StowageLibdeflateLevel(zlibLevel)));
    if (!compressor_) return false;
    return in_.attempt(capacity) &&
           out_.attempt(libdeflate_deflate_compress_bound(compressor_.get(), capacity));
}

std::size_t StowageWholeDeflate::compress(Tcl_Interp* interp, std::size_t length) {
    const std::size_t n = libdeflate_deflate_compress(compressor_.get(), in_.data(), length, out_.data(), out_.size());
    if (n == 0) Tcl_SetObjResult(interp, Tcl_NewStringObj("unexpected libdeflate error: no room for the output", -1));
    return n;
}

int StowageDeflateWhole(Tcl_Interp* interp, StowageWholeDeflate& whole, StowageInput& input, StowageBlock& scratch,
                        const StowageInputHook& onInput, const StowageOutputHook& output) {
    const std::size_t size = whole.capacity();
    std::size_t filled = 0;
    while (filled < size) {
        const long got = input.read(interp, whole.input() + filled, size - filled);
        if (got < 0) return TCL_ERROR;
        if (got == 0) {
            input.close(interp);  // fewer bytes than announced: says that the file shrank
            return TCL_ERROR;
        }
        filled += static_cast<std::size_t>(got);
    }
    // The file must end here; one that grew fails as it does while streaming.
    if (input.read(interp, scratch.data(), scratch.size()) < 0) return TCL_ERROR;
    if (onInput) onInput(whole.input(), size);
    const std::size_t n = whole.compress(interp, size);
    if (n == 0) return TCL_ERROR;
    return output(whole.output(), n);
}

}  // namespace quenlet::stowage
