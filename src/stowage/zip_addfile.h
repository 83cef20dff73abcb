// stowage::zip::addfile: one deflated member of a ZIP archive that a script writes.
#pragma once

#include <tcl.h>

namespace quenlet::stowage {

int ZipAddfileCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

}  // namespace quenlet::stowage
