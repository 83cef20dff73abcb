// Commands that give scripts the records they write around the members, built by the same code
// as the writers' own records, so that the script layer never lays out bytes itself:
//   stowage::bale::endRecord version firstRecord ?checkText?   -> the 256-byte end record
//   stowage::bale::memberRecord record                         -> a member record's fields (dict)
//   stowage::zip::endRecord count directorySize directoryOffset ?comment?
//                                                   -> end-of-central-directory record + comment
//   stowage::zip::directoryEntry name mtime offset  -> {local header + name, central header + name}
//                                                      of a stored directory member
#pragma once

#include <tcl.h>

namespace quenlet::stowage {

int BaleEndRecordCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int BaleMemberRecordCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int ZipEndRecordCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int ZipDirectoryEntryCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

}  // namespace quenlet::stowage
