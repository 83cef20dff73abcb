// Registers the quenlet::Windows:: commands in an interpreter.
#pragma once

#include <tcl.h>

// Creates quenlet::Windows::dll, ::guid, ::drive, ::getFolder and ::createShortcut
// (in that order). Safe interpreters get them too. Returns TCL_OK.
extern "C" int WindowsCommands_Register(Tcl_Interp* interp);
