// stowage::gzip and stowage::gunzip: compress one file into a gzip file and back.
#pragma once

#include <tcl.h>

namespace quenlet::stowage {

int GzipCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GunzipCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

}  // namespace quenlet::stowage
