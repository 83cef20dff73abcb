// Quenlet_Init: registers the runtime's packages, commands and file systems in an interpreter.
// Subsystems that are not built yet are left out (QUENLET_WITH_* comes from the build).
#include "startup/quenlet_init.h"

#ifdef QUENLET_WITH_BALEVFS
#include "balevfs/balevfs.h"
#endif
#ifdef QUENLET_WITH_COMMANDS
#include "commands/zlib_command.h"
#endif
#ifdef QUENLET_WITH_ZVFS
#include "zvfs/zvfs.h"
#endif

extern "C" int Quenlet_Init([[maybe_unused]] Tcl_Interp* interp) {
#ifdef QUENLET_WITH_BALEVFS
    if (Balevfs_Init(interp) != TCL_OK) return TCL_ERROR;
#endif
    Tcl_StaticPackage(nullptr, "quenlet", Quenlet_Init, nullptr);
#ifdef QUENLET_WITH_COMMANDS
    ZlibCommand_Register(interp);
#endif
#ifdef QUENLET_WITH_ZVFS
    Zvfs_PackageInit(interp);
#endif
    return TCL_OK;
}
