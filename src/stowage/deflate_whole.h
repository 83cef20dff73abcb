// Whole-file deflate through libdeflate, for the writers that compress: a file of at most
// kWholeDeflateLimit bytes is read into memory and compressed in one call, which is several
// times faster than zlib's streaming; larger files keep streaming (deflate_copy.h), so memory
// stays bounded by the setting.
#pragma once

#include <tcl.h>

#include <cstddef>

#include "common/whole_deflate.h"
#include "stowage/archive_io.h"
#include "stowage/block_buffer.h"
#include "stowage/deflate_copy.h"

namespace quenlet::stowage {

// libdeflate's level for a zlib level (0 to 9, or Z_DEFAULT_COMPRESSION). The two libraries
// count differently; each zlib level maps to the fastest libdeflate level whose output, on the
// writer benchmarks' files, is no larger than zlib's at that level
// (bench/stowage/deflate_levels.cpp prints the table).
int StowageLibdeflateLevel(int zlibLevel);

// Whether a file of `size` bytes is compressed whole. Empty and very short files are not:
// libdeflate stores inputs of a few dozen bytes uncompressed, where zlib's stream is shorter
// (two bytes for an empty file).
bool StowageDeflatesWhole(Tcl_WideInt size);

// The memory and the compressor for one file compressed whole.
class StowageWholeDeflate {
public:
    // Takes room for `capacity` input bytes and for their compressed form, and a compressor at
    // the level that stands for `zlibLevel`. False when any of it cannot be had; the caller then
    // streams instead.
    bool reserve(std::size_t capacity, int zlibLevel);

    unsigned char* input() const { return in_.data(); }
    std::size_t capacity() const { return in_.size(); }

    // Compresses the first `length` input bytes into raw deflate data; returns its length.
    // On failure (which the reserved room rules out) leaves a message and returns 0.
    std::size_t compress(Tcl_Interp* interp, std::size_t length);
    unsigned char* output() const { return out_.data(); }

private:
    StowageBlock in_;
    StowageBlock out_;
    DeflateCompressor compressor_;
};

// Reads the rest of `input`, which must be exactly the capacity that `whole` reserved, shows it
// to `onInput`, compresses it and hands the compressed bytes to `output` in one piece. A file
// that delivers fewer or more bytes than announced fails before anything is compressed, with
// the messages of StowageInput; `scratch` takes the read that confirms the end of the file.
int StowageDeflateWhole(Tcl_Interp* interp, StowageWholeDeflate& whole, StowageInput& input, StowageBlock& scratch,
                        const StowageInputHook& onInput, const StowageOutputHook& output);

}  // namespace quenlet::stowage
