// The archive info array ::stowage::<handle>:info, where writers leave each member's directory entry.
#pragma once

#include <tcl.h>

#include <cstddef>

namespace quenlet::stowage {

// Appends `entry` byte for byte to the "headers" element (one character per byte) and, when
// `countItem`, adds one to an integer "nitems" (a non-integer "nitems" is left alone). Fails, with a
// message, only when the array cannot take the entry (for instance a scalar of the same name).
int StowageRecordEntry(Tcl_Interp* interp, Tcl_Obj* handle, const unsigned char* entry, std::size_t length,
                       bool countItem);

}  // namespace quenlet::stowage
