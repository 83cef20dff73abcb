// LZMA of the file being added, block by block, for the bale writer's LZMA members: the
// 5-byte properties header (properties byte, dictionary size little-endian), then raw LZMA1
// data closed by an end marker. There is no size field: the member record holds the size.
#pragma once

#include <tcl.h>

#include <cstdint>

#include "common/lzma_stream.h"
#include "stowage/archive_io.h"
#include "stowage/block_buffer.h"
#include "stowage/deflate_copy.h"

namespace quenlet::stowage {

inline constexpr int kLzmaDefaultLevel = 6;
inline constexpr std::size_t kLzmaHeaderSize = 5;

// The LZMA1 options of preset `level` (0 to 9) for a file of `size` bytes: the dictionary
// never exceeds what the file can use, so small files take little memory on either side.
// False when liblzma knows no such preset.
bool StowageLzmaOptions(int level, std::uint64_t size, lzma_options_lzma& options);

// Starts a raw LZMA1 encoder with `options` and writes their 5-byte header into `header`.
// On failure leaves liblzma's reason in the interpreter.
int StowageStartLzma(Tcl_Interp* interp, LzmaStream& stream, const lzma_options_lzma& options,
                     unsigned char (&header)[kLzmaHeaderSize]);

// Compresses the rest of `input` into `stream`, reading through `in` and collecting output in
// `out`, until the end marker has gone to `output`.
int StowageLzmaCopy(Tcl_Interp* interp, LzmaStream& stream, StowageInput& input, StowageBlock& in,
                    StowageBlock& out, const StowageOutputHook& output);

}  // namespace quenlet::stowage
