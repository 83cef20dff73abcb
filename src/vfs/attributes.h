// The attributes that `file attributes` shows for archive entries: each format lists its
// own in a table of names and value functions, in the order Tcl numbers them; the values
// that both readers show the same way are here.
#pragma once

#include <tcl.h>

#include <vector>

#include "vfs/entry_tree.h"

namespace quenlet::vfs {

struct VfsAttribute {
    const char* name;  // null ends a table
    // A new value for a live entry; called under the format's read lock.
    Tcl_Obj* (*get)(const VfsEntry& entry);
};

// The names of a table, null-terminated, as Tcl's fileAttrStringsProc hands them out.
std::vector<const char*> VfsAttributeNames(const VfsAttribute* table);

// The value of attribute `index` of a table: TCL_OK with *result set, or TCL_ERROR when
// the table has no such attribute. Called under the read lock.
int VfsGetAttribute(const VfsAttribute* table, int index, const VfsEntry& entry, Tcl_Obj** result);

// Shared values. Sizes and offsets are shown in full, whatever their size.
Tcl_Obj* VfsArchiveAttribute(const VfsEntry& entry);           // the mount's canonical archive path
Tcl_Obj* VfsMountAttribute(const VfsEntry& entry);             // the canonical mount point
Tcl_Obj* VfsStoredSizeAttribute(const VfsEntry& entry);        // bytes as stored in the archive
Tcl_Obj* VfsOffsetAttribute(const VfsEntry& entry);            // the entry's offset in the archive
Tcl_Obj* VfsUncompressedSizeAttribute(const VfsEntry& entry);  // bytes the member holds

}  // namespace quenlet::vfs
