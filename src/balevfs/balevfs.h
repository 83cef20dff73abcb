// The bale archive reader: mounts bale archives read-only under a directory of Tcl's
// virtual file system (package "balevfs" 1.0).
#pragma once

#include <tcl.h>

// Result of Balevfs_Mount when the walk stopped right after the member "splash.tcl";
// another call with the same archive and mount point reads the rest (the start-up's
// protocol around it: the comment at the top of src/startup/boot.cpp).
inline constexpr int BALEVFS_SPLASH_STOP = 0xFFFFFF;

// Registers the file system once per process; provides the package and creates the
// commands in `interp` (only balevfs::setPassword in a safe interpreter).
extern "C" int Balevfs_Init(Tcl_Interp* interp);

// No archive: lists the mounted archives. Archive only: its mount point. Both: mounts
// (or continues a stopped mount). `infoArray` names an array that receives "headers" and
// "offset". Returns TCL_OK, TCL_ERROR or BALEVFS_SPLASH_STOP.
extern "C" int Balevfs_Mount(Tcl_Interp* interp, const char* archive, const char* mountPoint,
                             Tcl_Obj* infoArray);

// Removes every mount whose mount point, as a glob pattern, matches `mountPoint` without
// regard to case. TCL_ERROR (and a message when interp is given) when none matched.
extern "C" int Balevfs_Unmount(Tcl_Interp* interp, const char* mountPoint);
