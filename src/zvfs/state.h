// The ZIP reader's process-wide state, in one place: its file and mount tables.
#pragma once

#include <tcl.h>

#include "vfs/entry_tree.h"
#include "vfs/filesystem.h"

namespace quenlet::zvfs {

struct ZipState {
    vfs::VfsTables* const tables = new vfs::VfsTables;  // file table and mount table; never freed
};

// The one state of the process.
ZipState& State();

extern const vfs::VfsFormat kZipFormat;
const Tcl_Filesystem* Filesystem();

// zvfs::mount and zvfs::unmount.
int MountCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int UnmountCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

}  // namespace quenlet::zvfs
