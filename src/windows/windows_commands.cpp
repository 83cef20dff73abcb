#include "windows/windows_commands.h"

#include <array>
#include <exception>

#include "windows/commands.h"

namespace quenlet::windows {

namespace {

// Runs a command procedure so that no C++ exception (out of memory, in practice)
// reaches Tcl: it becomes an error result instead.
template <Tcl_ObjCmdProc* Proc>
int Guarded(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    try {
        return Proc(clientData, interp, objc, objv);
    } catch (const std::exception& e) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
    } catch (...) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("unexpected failure", -1));
    }
    return TCL_ERROR;
}

struct CommandEntry {
    const char* name;
    Tcl_ObjCmdProc* proc;
    bool inSafe;  // also created in safe interpreters
};

// In their order of creation. A shortcut is a file written wherever the script says: safe
// interpreters, which must not write files, do not get that command.
constexpr std::array<CommandEntry, 5> kCommands = {{
    {"quenlet::Windows::dll", Guarded<DllCmd>, true},
    {"quenlet::Windows::guid", Guarded<GuidCmd>, true},
    {"quenlet::Windows::drive", Guarded<DriveCmd>, true},
    {"quenlet::Windows::getFolder", Guarded<GetFolderCmd>, true},
    {"quenlet::Windows::createShortcut", Guarded<CreateShortcutCmd>, false},
}};

}  // namespace

}  // namespace quenlet::windows

extern "C" int WindowsCommands_Register(Tcl_Interp* interp) {
    using namespace quenlet::windows;
    const bool safe = Tcl_IsSafe(interp) != 0;
    for (const CommandEntry& command : kCommands) {
        if (safe && !command.inSafe) continue;
        if (Tcl_CreateObjCommand(interp, command.name, command.proc, nullptr, nullptr) == nullptr) {
            Tcl_SetObjResult(interp, Tcl_ObjPrintf("cannot create the command \"%s\"", command.name));
            return TCL_ERROR;
        }
    }
    return TCL_OK;
}
