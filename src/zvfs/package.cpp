// Zvfs_PackageInit: the one-time registration and the per-interpreter package setup.
#include "zvfs/state.h"
#include "zvfs/zvfs.h"

extern "C" int Zvfs_PackageInit(Tcl_Interp* interp) {
    using namespace quenlet::zvfs;
    // Registers once per process, whichever thread comes first.
    if (quenlet::vfs::VfsRegisterFilesystem(kZipFormat, Filesystem()) != TCL_OK) return TCL_ERROR;
    Tcl_PkgProvide(interp, "zvfs", "1.0");
    if (!Tcl_IsSafe(interp)) {
        Tcl_CreateObjCommand(interp, "zvfs::mount", MountCmd, nullptr, nullptr);
        Tcl_CreateObjCommand(interp, "zvfs::unmount", UnmountCmd, nullptr, nullptr);
    }
    return TCL_OK;
}
