// Registers the quenlet::Windows:: commands in an interpreter.
#pragma once

#include <tcl.h>

// Creates quenlet::Windows::dll, ::guid, ::drive, ::getFolder and ::createShortcut
// (in that order); safe interpreters get all but createShortcut. TCL_ERROR with a message
// when a command cannot be created (the interpreter is being deleted).
extern "C" int WindowsCommands_Register(Tcl_Interp* interp);
