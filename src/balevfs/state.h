// The bale reader's process-wide state, in one place: its tables and the password.
#pragma once

#include <tcl.h>

#include <string>

#include "common/tcl_ref.h"
#include "vfs/entry_tree.h"
#include "vfs/filesystem.h"

namespace balevfs {

// One archive at one mount point.
struct BaleMount : VfsMount {
    bool complete = false;           // the end record was reached
    Tcl_WideInt resumePosition = 0;  // where a pass stopped after "splash.tcl" continues
    char version[2] = {0, 0};
    bool directoryLayout = false;
};

struct BaleState {
    bool initialised = false;
    VfsTables* tables = nullptr;  // file table and mount table; never freed
    quenlet::ObjRef password;     // private copy of the last non-empty password
};

// The one state of the process.
BaleState& State();

extern const VfsFormat kBaleFormat;
const Tcl_Filesystem* Filesystem();

}  // namespace balevfs
