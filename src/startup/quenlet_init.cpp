// Quenlet_Init: registers the runtime's packages, commands and file systems in an interpreter.
#include "startup/quenlet_init.h"

#include "balevfs/balevfs.h"
#include "commands/zlib_command.h"
#include "startup/runtime_commands.h"
#include "startup/tclx_system.h"
#include "windows/windows_commands.h"
#include "zvfs/zvfs.h"

// Every step's result counts: a runtime whose commands or file systems are only partly there
// fails here, with the step's message, instead of failing later in a script.
extern "C" int Quenlet_Init(Tcl_Interp* interp) {
    if (Balevfs_Init(interp) != TCL_OK) return TCL_ERROR;
    Tcl_StaticPackage(interp, "quenlet", Quenlet_Init, nullptr);
    if (RuntimeCommands_Register(interp) != TCL_OK) return TCL_ERROR;
    if (WindowsCommands_Register(interp) != TCL_OK) return TCL_ERROR;
    if (TclxSystem_Register(interp) != TCL_OK) return TCL_ERROR;
    if (ZlibCommand_Register(interp) != TCL_OK) return TCL_ERROR;
    if (Zvfs_PackageInit(interp) != TCL_OK) return TCL_ERROR;
    return TCL_OK;
}
