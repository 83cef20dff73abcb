// The compressing half of stowage::gzip: one gzip member from everything a source channel
// delivers. A source whose size is within kWholeDeflateLimit is read whole and compressed in
// one call through libdeflate; a larger one (or one that grows past its announced size while it
// is read) streams through zlib's deflate with the gzip wrapper, so memory stays bounded.
#pragma once

#include <tcl.h>
#include <zlib.h>

namespace quenlet::stowage {

struct GzipSource {
    Tcl_Obj* name;         // for messages
    Tcl_Channel channel;   // opened for binary reading
    bool virtualInput;     // read through the channel, not the handle underneath
    Tcl_WideInt size;      // from the file's status; -1 when unknown
};

// Writes the member (header, deflate data at `level`, 0 to 9, and trailer) through `out`, a
// gzip file opened for plain writing ("wbT"). TCL_OK, or TCL_ERROR with a message: the read
// error naming the source, or "error writing compressed data".
int StowageGzipCompress(Tcl_Interp* interp, const GzipSource& source, int level, gzFile out);

}  // namespace quenlet::stowage
