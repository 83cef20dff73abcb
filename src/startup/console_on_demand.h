// Tk's console window, created the first time a script uses the "console" command.
#pragma once

#include <tcl.h>

namespace quenlet {

// Creates a "console" command that, on its first call, creates Tk's console window
// (Tk_CreateConsoleWindow: a second interpreter with Tcl and Tk of its own), which
// replaces the command with Tk's own, and then passes the call on to it.
int InstallConsoleOnDemand(Tcl_Interp* interp);

}  // namespace quenlet
