// The runtime's own script commands: quenlet::librarypath, the four loaders, and what
// command-line tools ask of the runtime (quenlet::version, quenlet::isTerminal).
#pragma once

#include <tcl.h>

// Creates quenlet::librarypath, quenlet::loadTk, quenlet::loadItcl, quenlet::loadThread and
// quenlet::loadStowage, then quenlet::version and quenlet::isTerminal, in that order (which
// also creates the namespace ::quenlet). TCL_ERROR with a message when a command cannot be
// created (the interpreter is being deleted).
extern "C" int RuntimeCommands_Register(Tcl_Interp* interp);
