/*
 * Records one member's directory entry in the Tcl array named after the archive handle: its bytes
 * are appended to the "headers" element and, when asked, the integer in "nitems" goes up by one.
 */
#include "stowage/info_array.h"

#include "common/tcl_ref.h"

namespace quenlet::stowage {

int StowageRecordEntry(Tcl_Interp* interp, Tcl_Obj* handle, const unsigned char* entry, std::size_t length,
                       bool countItem) {
    ObjRef array(Tcl_ObjPrintf("::stowage::%s:info", Tcl_GetString(handle)));
    ObjRef headers(Tcl_NewStringObj("headers", -1));
    ObjRef bytes(Tcl_NewByteArrayObj(entry, static_cast<int>(length)));
    // TCL_APPEND_VALUE adds to whatever "headers" already holds, and creates it when it is absent.
    if (Tcl_ObjSetVar2(interp, array.get(), headers.get(), bytes.get(),
                       TCL_APPEND_VALUE | TCL_LEAVE_ERR_MSG) == nullptr) {
        return TCL_ERROR;
    }
    if (!countItem) return TCL_OK;
    ObjRef nitems(Tcl_NewStringObj("nitems", -1));
    Tcl_Obj* current = Tcl_ObjGetVar2(interp, array.get(), nitems.get(), 0);
    int count = 0;
    // The read passes no error flag and no interpreter, so a missing or non-integer count leaves
    // no message.
    if (current == nullptr || Tcl_GetIntFromObj(nullptr, current, &count) != TCL_OK) return TCL_OK;
    ObjRef next(Tcl_NewIntObj(count + 1));
    Tcl_ObjSetVar2(interp, array.get(), nitems.get(), next.get(), 0);
    return TCL_OK;
}

}  // namespace quenlet::stowage
