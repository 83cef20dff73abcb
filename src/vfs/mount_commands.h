// What the mount and unmount commands of both readers do alike: the list of mounted
// archives, the mount point of an archive, the path an archive is reopened by, and
// taking mounts away. Each format keeps its own messages and its own mounting.
#pragma once

#include <tcl.h>

#include <string>

#include "vfs/entry_tree.h"

namespace quenlet::vfs {

// The archive path made absolute (Tcl's normalised form, case kept), for opening the
// archive again whenever a member is read.
std::string VfsAbsoluteHostPath(Tcl_Interp* interp, const char* archive);

// Sets the interpreter's result (when there is one) to the list of the canonical archive
// paths of every mount, in table order. TCL_OK.
int VfsListArchives(Tcl_Interp* interp, const VfsTables& tables);

// Sets the result to the canonical mount point of the first mount of `archive` (by its
// canonical path): TCL_OK; or to `notMounted` when there is none: TCL_ERROR.
int VfsFindMountPoint(Tcl_Interp* interp, const VfsTables& tables, const char* archive,
                      const char* notMounted);

// Removes every mount whose mount point matches `mountPoint` (VfsTables::RemoveMatching),
// one mount operation of the format, and tells Tcl when any went. Whether any went.
bool VfsUnmount(VfsTables& tables, const Tcl_Filesystem* filesystem, const char* mountPoint);

}  // namespace quenlet::vfs
