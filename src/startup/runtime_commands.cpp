// quenlet::librarypath and the loader commands. Each loader runs its initialisation
// routines in order and registers each as a static package once it has succeeded, so
// further interpreters can bring the same package in with "load {} name".
#include "startup/runtime_commands.h"

#include <tclInt.h>
#include <tk.h>

#include <array>
#include <span>
#include <string>

#include "common/tcl_ref.h"
#include "startup/extension_paths.h"
#include "startup/shared_extension.h"
#include "startup/tk_shims.h"
#include "startup/tool_commands.h"
#include "stowage/stowage.h"

namespace quenlet::startup {

namespace {

// Where the shared libraries of Itcl and Thread are looked for: first inside the runtime's
// own archive, then where the build machine's system had them (for quenletsh and an
// unwrapped development build). The build names both places.
constexpr std::array<const char*, 2> kItclLibraries = {QUENLET_ARCHIVE_ITCL_LIBRARY, QUENLET_SYSTEM_ITCL_LIBRARY};
constexpr std::array<const char*, 2> kThreadLibraries = {QUENLET_ARCHIVE_THREAD_LIBRARY,
                                                         QUENLET_SYSTEM_THREAD_LIBRARY};

// One step of a loader: the routine, or where to load it from, and its static package name.
struct InitStep {
    const char* package;
    Tcl_PackageInitProc* linkedInit;         // routine linked into the runtime, or
    std::span<const char* const> libraries;  // shared libraries that hold it
    const char* symbol;                      // under this name
};

// The routines run in the global namespace, whichever namespace the loader is called from,
// so that the commands they create with relative names land where they belong.
class GlobalFrame {
public:
    explicit GlobalFrame(Tcl_Interp* interp) : interp_(interp) {
        Tcl_PushCallFrame(interp_, &frame_, Tcl_GetGlobalNamespace(interp_), 0);
    }
    GlobalFrame(const GlobalFrame&) = delete;
    GlobalFrame& operator=(const GlobalFrame&) = delete;
    ~GlobalFrame() { Tcl_PopCallFrame(interp_); }

private:
    Tcl_Interp* interp_;
    Tcl_CallFrame frame_;
};

int RunSteps(Tcl_Interp* interp, std::span<const InitStep> steps) {
    GlobalFrame global(interp);
    for (const InitStep& step : steps) {
        Tcl_PackageInitProc* init = step.linkedInit;
        if (init == nullptr) {
            init = LoadExtensionInit(interp, step.libraries, step.symbol);
            if (init == nullptr) return TCL_ERROR;
        }
        if (init(interp) != TCL_OK) return TCL_ERROR;
        Tcl_StaticPackage(interp, step.package, init, nullptr);
    }
    return TCL_OK;
}

int LibraryPathCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc < 2) {
        Tcl_SetObjResult(interp, TclGetLibraryPath());
        return TCL_OK;
    }
    TclSetLibraryPath(Tcl_NewListObj(1, &objv[1]));
    // Look the system encoding up again, now on the new path.
    TclpSetInitialEncodings();
    // Tcl_FindExecutable runs again with the process's own path as Tcl found it at start, not
    // with ::argv0 (a script's name, or nothing), so that `info nameofexecutable` still names
    // the running program.
    const char* executable = Tcl_GetNameOfExecutable();
    const std::string saved = executable != nullptr ? executable : "";
    Tcl_FindExecutable(saved.empty() ? nullptr : saved.c_str());
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int LoadTkCmd(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    static constexpr std::array<InitStep, 3> steps = {{
        {"tk", Tk_Init, {}, nullptr},
        {"tile", Tile_Init, {}, nullptr},
        {"tkpng", Tkpng_Init, {}, nullptr},
    }};
    return RunSteps(interp, steps);
}

int LoadItclCmd(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    const std::array<InitStep, 1> steps = {{{"Itcl", nullptr, kItclLibraries, "Itcl_Init"}}};
    return RunSteps(interp, steps);
}

int LoadThreadCmd(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
#ifdef _WIN32
    // Debian serves no sources of the Thread extension to build it for Windows with.
    Tcl_SetObjResult(interp, Tcl_NewStringObj("this Windows build of Quenlet has no Thread extension", -1));
    Tcl_SetErrorCode(interp, "QUENLET", "NOTHREAD", nullptr);
    return TCL_ERROR;
#else
    const std::array<InitStep, 1> steps = {{{"thread", nullptr, kThreadLibraries, "Thread_Init"}}};
    return RunSteps(interp, steps);
#endif
}

int LoadStowageCmd(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    static constexpr std::array<InitStep, 1> steps = {{{"stowage", Stowage_Init, {}, nullptr}}};
    return RunSteps(interp, steps);
}

struct CommandEntry {
    const char* name;
    Tcl_ObjCmdProc* proc;
};

constexpr std::array<CommandEntry, 8> kCommands = {{
    {"::quenlet::librarypath", LibraryPathCmd},
    {"::quenlet::loadTk", LoadTkCmd},
    {"::quenlet::loadItcl", LoadItclCmd},
    {"::quenlet::loadThread", LoadThreadCmd},
    {"::quenlet::loadStowage", LoadStowageCmd},
    {"::quenlet::version", VersionCmd},
    {"::quenlet::isTerminal", IsTerminalCmd},
    {"::quenlet::certificateTable", CertificateTableCmd},
}};

}  // namespace

}  // namespace quenlet::startup

extern "C" int RuntimeCommands_Register(Tcl_Interp* interp) {
    for (const quenlet::startup::CommandEntry& command : quenlet::startup::kCommands) {
        if (Tcl_CreateObjCommand(interp, command.name, command.proc, nullptr, nullptr) == nullptr) {
            Tcl_SetObjResult(interp, Tcl_ObjPrintf("cannot create the command \"%s\"", command.name));
            return TCL_ERROR;
        }
    }
    return TCL_OK;
}
