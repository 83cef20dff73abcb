// Loading the initialisation routine of an extension that travels as a shared library,
// from the runtime's own archive when it is there, else from the system.
#pragma once

#include <tcl.h>

#include <span>

namespace quenlet::startup {

// Tries each candidate path in order and loads the first that exists; finds the routine
// named `symbol` in it. Returns nullptr with a message in the interpreter result when no
// candidate exists or the library cannot be loaded. A library inside a virtual file system
// is loaded from a copy in memory (memfd on Linux), never from a temporary file, except on
// platforms without memory files, where Tcl copies it to a temporary file. Each library is
// loaded once per process; later calls, from any thread, get the routine found first.
Tcl_PackageInitProc* LoadExtensionInit(Tcl_Interp* interp, std::span<const char* const> candidates,
                                       const char* symbol);

}  // namespace quenlet::startup
