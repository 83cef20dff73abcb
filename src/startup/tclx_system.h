// TclX's "system" command, on TclX's own operating-system layer.
#pragma once

#include <tcl.h>

namespace quenlet {

// Creates the command as "system" unless a command of that name already exists in the
// global or the current namespace, and always as "tclx_system".
void RegisterTclxSystem(Tcl_Interp* interp);

}  // namespace quenlet
