// The runtime's own script commands: quenlet::librarypath and the four loaders.
#pragma once

#include <tcl.h>

namespace quenlet {

// Creates quenlet::librarypath, quenlet::loadTk, quenlet::loadItcl, quenlet::loadThread and
// quenlet::loadStowage, in that order (which also creates the namespace ::quenlet).
void RegisterRuntimeCommands(Tcl_Interp* interp);

}  // namespace quenlet
