// Tk's console window, created the first time a script uses the "console" command.
#pragma once

#include <tcl.h>

// Creates a "console" command that, on its first call, creates Tk's console window
// (Tk_CreateConsoleWindow: a second interpreter with Tcl and Tk of its own), which
// replaces the command with Tk's own, and then passes the call on to it. TCL_ERROR with a
// message when the command cannot be created.
extern "C" int ConsoleOnDemand_Register(Tcl_Interp* interp);
