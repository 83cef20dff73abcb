// The object procedures of the quenlet::Windows:: commands, one file each.
#pragma once

#include <tcl.h>

namespace quenlet::windows {

int CreateShortcutCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GetFolderCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int DriveCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int DllCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int GuidCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

}  // namespace quenlet::windows
