// quenlet::version and quenlet::isTerminal.
#include "startup/tool_commands.h"

#include <tk.h>

#include <array>

#include "startup/platform.h"

// The build names the version (its project version); this is the only place that reads it.
#ifndef QUENLET_VERSION
#error "QUENLET_VERSION must be defined by the build"
#endif

namespace quenlet::startup {

int VersionCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 1) {
        Tcl_WrongNumArgs(interp, 1, objv, nullptr);
        return TCL_ERROR;
    }
    // Tcl and Tk are linked statically: the headers' versions are those of the libraries.
    static constexpr std::array<const char*, 6> kVersions = {
        "Quenlet", QUENLET_VERSION, "Tcl", TCL_PATCH_LEVEL, "Tk", TK_PATCH_LEVEL,
    };
    Tcl_Obj* result = Tcl_NewListObj(0, nullptr);
    for (const char* word : kVersions) {
        Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(word, -1));
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

int IsTerminalCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "channelId");
        return TCL_ERROR;
    }
    int mode = 0;
    Tcl_Channel channel = Tcl_GetChannel(interp, Tcl_GetString(objv[1]), &mode);
    if (channel == nullptr) return TCL_ERROR;
    const int direction = (mode & TCL_WRITABLE) != 0 ? TCL_WRITABLE : TCL_READABLE;
    ClientData handle = nullptr;
    const bool terminal =
        Tcl_GetChannelHandle(channel, direction, &handle) == TCL_OK && platform::IsTerminal(handle);
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(terminal));
    return TCL_OK;
}

}  // namespace quenlet::startup
