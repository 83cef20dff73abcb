// stowage::tar::addfile: one member (file, directory, link or special file) of a
// tar archive that a script writes.
#pragma once

#include <tcl.h>

namespace quenlet::stowage {

int TarAddfileCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

}  // namespace quenlet::stowage
