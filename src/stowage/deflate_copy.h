// Raw deflate of the file being added, block by block, for the writers that compress: the loop
// is the same for every format, what a format does with the bytes on either side is its own.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <functional>

#include "common/zlib_stream.h"
#include "stowage/archive_io.h"
#include "stowage/block_buffer.h"

namespace quenlet::stowage {

// Sees each block of the input as it is read (a checksum, for example).
using StowageInputHook = std::function<void(const unsigned char* data, std::size_t length)>;
// Writes one block of compressed bytes; TCL_OK, or TCL_ERROR with a message in the interpreter.
using StowageOutputHook = std::function<int(unsigned char* data, std::size_t length)>;

// Starts a raw deflate stream at `level`; on failure leaves zlib's reason in the interpreter.
int StowageStartDeflate(Tcl_Interp* interp, DeflateStream& stream, int level);

// Compresses the rest of `input` into `stream`, reading through `in` and collecting output in
// `out`, until the stream has ended and every compressed byte has gone to `output`.
int StowageDeflateCopy(Tcl_Interp* interp, DeflateStream& stream, StowageInput& input, StowageBlock& in,
                       StowageBlock& out, const StowageInputHook& onInput, const StowageOutputHook& output);

}  // namespace quenlet::stowage
