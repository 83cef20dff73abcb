// The runtime's own script commands: quenlet::librarypath, the four loaders, and what
// command-line tools ask of the runtime (quenlet::version, quenlet::isTerminal).
#pragma once

#include <tcl.h>

namespace quenlet {

// Creates quenlet::librarypath, quenlet::loadTk, quenlet::loadItcl, quenlet::loadThread and
// quenlet::loadStowage, then quenlet::version and quenlet::isTerminal, in that order (which
// also creates the namespace ::quenlet).
void RegisterRuntimeCommands(Tcl_Interp* interp);

}  // namespace quenlet
