// Loading an extension's initialisation routine from a shared library.
#include "startup/shared_extension.h"

#include <unistd.h>

#include "common/tcl_ref.h"

namespace quenlet {

Tcl_PackageInitProc* LoadExtensionInit(Tcl_Interp* interp, std::span<const char* const> candidates,
                                       const char* symbol) {
    for (const char* candidate : candidates) {
        if (candidate == nullptr || *candidate == '\0') continue;
        ObjRef path(Tcl_NewStringObj(candidate, -1));
        if (Tcl_FSAccess(path.get(), R_OK) != 0) continue;

        const char* symbols[] = {symbol, nullptr};
        Tcl_PackageInitProc* proc = nullptr;
        Tcl_LoadHandle handle = nullptr;
        if (Tcl_LoadFile(interp, path.get(), symbols, 0, &proc, &handle) != TCL_OK) return nullptr;
        return proc;
    }
    Tcl_Obj* message = Tcl_ObjPrintf("cannot find the library that provides %s; looked for", symbol);
    for (const char* candidate : candidates) {
        if (candidate != nullptr && *candidate != '\0') Tcl_AppendPrintfToObj(message, " \"%s\"", candidate);
    }
    Tcl_SetObjResult(interp, message);
    return nullptr;
}

}  // namespace quenlet
