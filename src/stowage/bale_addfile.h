// The bale writer commands: stowage::bale::none::addfile, stowage::bale::zlib::addfile and
// stowage::bale::cryptFile.
#pragma once

#include <tcl.h>

namespace quenlet::stowage {

int BaleNoneAddfileCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int BaleZlibAddfileCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int BaleCryptFileCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

}  // namespace quenlet::stowage
