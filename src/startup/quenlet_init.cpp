// Quenlet_Init: registers the runtime's packages, commands and file systems in an interpreter.
// Subsystems that are not built yet are left out (QUENLET_WITH_* comes from the build).
#include "startup/quenlet_init.h"

#include "startup/runtime_commands.h"
#include "startup/tclx_system.h"

#ifdef QUENLET_WITH_BALEVFS
#include "balevfs/balevfs.h"
#endif
#ifdef QUENLET_WITH_COMMANDS
#include "commands/zlib_command.h"
#endif
#ifdef QUENLET_WITH_ZVFS
#include "zvfs/zvfs.h"
#endif
#ifdef QUENLET_WITH_WINDOWS
#include "windows/windows_commands.h"
#endif

// Every step's result counts: a runtime whose commands or file systems are only partly there
// fails here, with the step's message, instead of failing later in a script.
extern "C" int Quenlet_Init(Tcl_Interp* interp) {
#ifdef QUENLET_WITH_BALEVFS
    if (Balevfs_Init(interp) != TCL_OK) return TCL_ERROR;
#endif
    Tcl_StaticPackage(interp, "quenlet", Quenlet_Init, nullptr);
    quenlet::RegisterRuntimeCommands(interp);
#ifdef QUENLET_WITH_WINDOWS
    if (WindowsCommands_Register(interp) != TCL_OK) return TCL_ERROR;
#endif
    quenlet::RegisterTclxSystem(interp);
#ifdef QUENLET_WITH_COMMANDS
    if (ZlibCommand_Register(interp) != TCL_OK) return TCL_ERROR;
#endif
#ifdef QUENLET_WITH_ZVFS
    if (Zvfs_PackageInit(interp) != TCL_OK) return TCL_ERROR;
#endif
    return TCL_OK;
}
