// quenlet::Windows::guid
#include "windows/commands.h"
#include "windows/guid_text.h"
#include "windows/platform.h"

namespace quenlet::windows {

// Any arguments are ignored.
int GuidCmd(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    auto guid = platform::CreateGuid();
    if (!guid) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("could not generate GUID", -1));
        return TCL_ERROR;
    }
    // Braces around the 36-character text make 38 characters.
    std::string text = "{" + GuidText(*guid) + "}";
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
    return TCL_OK;
}

}  // namespace quenlet::windows
