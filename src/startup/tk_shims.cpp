// Tile_Init and Tkpng_Init over Tk 8.6's themed widgets and built-in PNG support.
#include "startup/tk_shims.h"

namespace quenlet::startup {

namespace {

// The last Tile release; its widgets, styles and themes are Tk's ttk since Tk 8.5.
constexpr const char* kTileVersion = "0.8.6";
// The tkpng release whose photo format "png" Tk 8.6 has built in.
constexpr const char* kTkpngVersion = "0.7";

bool HasCommand(Tcl_Interp* interp, const char* name) {
    Tcl_CmdInfo info;
    return Tcl_GetCommandInfo(interp, name, &info) != 0;
}

}  // namespace

}  // namespace quenlet::startup

extern "C" int Tile_Init(Tcl_Interp* interp) {
    using namespace quenlet::startup;
    if (!HasCommand(interp, "::ttk::style")) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("tile needs Tk: initialise Tk first", -1));
        return TCL_ERROR;
    }
    // Tile's scripts used a global "style" command; ttk has it as ttk::style.
    if (!HasCommand(interp, "::style")) {
        if (Tcl_Eval(interp, "interp alias {} ::style {} ::ttk::style") != TCL_OK) return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return Tcl_PkgProvide(interp, "tile", kTileVersion);
}

extern "C" int Tkpng_Init(Tcl_Interp* interp) {
    using namespace quenlet::startup;
    if (!HasCommand(interp, "::image")) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("tkpng needs Tk: initialise Tk first", -1));
        return TCL_ERROR;
    }
    return Tcl_PkgProvide(interp, "tkpng", kTkpngVersion);
}
