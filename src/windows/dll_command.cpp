// quenlet::Windows::dll version dllName
#include <string>

#include "windows/commands.h"
#include "windows/dll_version.h"
#include "windows/subcommand.h"

namespace quenlet::windows {
namespace {

const char* const kSubcommands[] = {"version", nullptr};

// The DLL name lives in a MAX_PATH buffer: 259 bytes and the NUL.
constexpr std::size_t kMaxNameBytes = 259;

}  // namespace

int DllCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    int subcommand = 0;
    if (GetSubcommand(interp, objc, objv, kSubcommands, &subcommand) != TCL_OK) return TCL_ERROR;
    if (objc < 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "version dllName");
        return TCL_ERROR;
    }
    int length = 0;
    const unsigned char* bytes = Tcl_GetByteArrayFromObj(objv[2], &length);
    std::string name(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    if (name.size() > kMaxNameBytes) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("DLL name too long: %d bytes, at most %d allowed", length,
                                               static_cast<int>(kMaxNameBytes)));
        return TCL_ERROR;
    }
    // The name is a C string from here on: it ends at its first NUL.
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    std::string versionText;  // stays empty when no version is found
    QueryDllVersion(name, &versionText);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(versionText.data(), static_cast<int>(versionText.size())));
    return TCL_OK;
}

}  // namespace quenlet::windows
