// stowage::listDirectory: the tree walks' listing of one directory, read from the operating system
// where no mounted file system has a say in it.
#pragma once

#include <tcl.h>

namespace quenlet::stowage {

// stowage::listDirectory dir relative
//   -> {1 {path entry name type ...}} for a native directory: its entries ("." and ".." left out)
//      sorted by name, each as the path (dir, "/" unless dir ends with one, the entry), the entry,
//      its name below `relative` ("relative/entry", or the entry when `relative` is empty) and its
//      type as `file type` names it;
//   -> {0 {}} for any other directory (inside a mount, with a mount below it, not readable, or on a
//      platform without direct access): the caller then asks Tcl's own glob and `file type`.
int ListDirectoryCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

}  // namespace quenlet::stowage
