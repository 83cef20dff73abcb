// The ZIP file system: mounts ZIP archives read-only under a directory of Tcl's
// virtual file system (package "zvfs" 1.0).
#pragma once

#include <tcl.h>

// Registers the file system once per process; provides the package and, outside safe
// interpreters, creates zvfs::mount and zvfs::unmount in `interp`.
extern "C" int Zvfs_PackageInit(Tcl_Interp* interp);
