// The bale reader's process-wide state, in one place: its tables and the password.
#pragma once

#include <tcl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "vfs/entry_tree.h"
#include "vfs/filesystem.h"

namespace quenlet::balevfs {

// One archive at one mount point.
struct BaleMount : vfs::VfsMount {
    bool complete = false;           // the end record was reached
    Tcl_WideInt resumePosition = 0;  // where a pass stopped after "splash.tcl" continues
    bool directoryLayout = false;
};

struct BaleState {
    std::atomic<bool> initialised{false};
    vfs::VfsTables* const tables = new vfs::VfsTables;  // file table and mount table; never freed
    // The bytes of the last non-empty password (empty: none), shared by every thread.
    std::mutex passwordMutex;
    std::vector<unsigned char> password;
};

// The one state of the process.
BaleState& State();

extern const vfs::VfsFormat kBaleFormat;
const Tcl_Filesystem* Filesystem();

}  // namespace quenlet::balevfs
