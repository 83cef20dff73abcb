// Running a command line through the system's command interpreter, TclX's way, and waiting
// for it: the platform part of "system" (tclx_system.cpp holds the command itself).
#pragma once

#include <tcl.h>

namespace quenlet::startup::platform {

// Runs `command` (UTF-8) and waits for it. On success stores its exit code and returns
// TCL_OK; otherwise leaves a message in the interpreter and returns TCL_ERROR.
int RunSystemCommand(Tcl_Interp* interp, const char* command, int* exitCode);

}  // namespace quenlet::startup::platform
