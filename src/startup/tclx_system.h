// TclX's "system" command, on TclX's own operating-system layer.
#pragma once

#include <tcl.h>

// Creates the command as "system" unless a command of that name already exists in the
// global or the current namespace, and always as "tclx_system". TCL_ERROR with a message
// when a command cannot be created (the interpreter is being deleted).
extern "C" int TclxSystem_Register(Tcl_Interp* interp);
