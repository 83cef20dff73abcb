// Quenlet_AppInit and Quenlet_Panic.
//
// Stopping after the splash. A program's splash screen should show before the cost of
// reading a large archive's directory is paid, so the start-up reads the directory in two
// passes. The protocol spans three places, and is described here only:
//
//  1. The writer (src/startup/wrap/main.tcl) orders the members: the runtime's core (Tcl, Tk,
//     Tile, Itcl, Thread, the writer scripts, the runtime's boot.tcl), then the application's
//     boot.tcl and quenlet-tool, then splash.tcl, then everything else. Whatever the boot
//     reads before the splash (the libraries, boot.tcl, quenlet-tool) must stand in front of
//     splash.tcl, and stays unencrypted with it.
//  2. The reader (Balevfs_Mount, src/balevfs/mount.cpp) walks the member records in order and,
//     right after the record of a member named "splash.tcl", stops and returns
//     BALEVFS_SPLASH_STOP (16777215) instead of TCL_OK, remembering where it stopped. The
//     members behind it are not visible yet; a second Balevfs_Mount with the same archive and
//     mount point reads them.
//  3. The boot (Quenlet_AppInit, below) mounts the archive, initialises Tcl and Tk and runs
//     boot.tcl, all from the members in front of splash.tcl. boot.tcl counts a program as
//     wrapped when "main.tcl" or "splash.tcl" is visible (main.tcl may lie behind the stop).
//     For a wrapped program whose first mount stopped, the boot runs splash.tcl and then
//     completes the mount; the results of both are ignored. A program that is not wrapped
//     keeps the members behind splash.tcl invisible.
#include "startup/boot.h"

#include <tclInt.h>
#include <tk.h>

#include <array>
#include <cstdarg>
#include <cstdio>

#include "balevfs/balevfs.h"
#include "common/tcl_ref.h"
#include "startup/platform.h"
#include "startup/quenlet_init.h"
#include "startup/tk_shims.h"

namespace quenlet::startup {

#ifdef _WIN32
// Tcl's registry package (tclWinReg.c), linked statically.
extern "C" int Registry_Init(Tcl_Interp* interp);
#endif

namespace {

constexpr const char* kMountPoint = "/quenletvfs";
constexpr const char* kInfoArray = "::quenlet::info";
constexpr const char* kWrappedFlag = "::quenlet::wrapped";
constexpr const char* kBootScript = "/quenletvfs/boot.tcl";
constexpr const char* kMainScript = "/quenletvfs/main.tcl";
constexpr const char* kSplashScript = "/quenletvfs/splash.tcl";
// A member that makes the program a command-line tool (see IsCommandLineTool).
constexpr const char* kToolMarker = "/quenletvfs/quenlet-tool";

struct LibraryVariable {
    const char* name;
    const char* value;
};

constexpr std::array<LibraryVariable, 5> kLibraryVariables = {{
    {"TCLLIBPATH", "/quenletvfs/lib/tcl"},
    {"TCL_LIBRARY", "/quenletvfs/lib/tcl"},
    {"TK_LIBRARY", "/quenletvfs/lib/tk"},
    {"ITCL_LIBRARY", "/quenletvfs/lib/itcl"},
    {"TILE_LIBRARY", "/quenletvfs/lib/tile"},
}};

// The archive's Tcl library. Tcl searches here and nowhere else: the build machine's library
// path, compiled into the static Tcl, must never stand in for a missing or damaged archive.
constexpr const char* kTclLibrary = "/quenletvfs/lib/tcl";
constexpr const char* kTclEncodings = "/quenletvfs/lib/tcl/encoding";

// Run by Tcl_Init at the start of every interpreter's initialisation, in this thread or any
// other. Tcl_Init then runs the tclInit defined here instead of its own search, which would fall
// back to directories of the machine: the Tcl and Tk libraries are the archive's, and the
// package and module paths hold only the archive's directories (init.tcl also adds the lib
// directory beside the executable, and tm.tcl the machine's module roots), so no package
// installed on the machine can be picked up.
constexpr const char* kConfineLibraries = R"tcl(
set ::tcl_library /quenletvfs/lib/tcl
set ::tk_library /quenletvfs/lib/tk
set ::tcl_pkgPath /quenletvfs/lib
unset -nocomplain ::tclDefaultLibrary
proc ::tclInit {} {
    rename ::tclInit {}
    if {![file exists /quenletvfs/lib/tcl/init.tcl]} {
        error "Can't find a usable init.tcl in /quenletvfs/lib/tcl: the archive carries no Tcl library"
    }
    uplevel #0 {source /quenletvfs/lib/tcl/init.tcl}
    set ::auto_path [lsearch -all -inline -glob $::auto_path /quenletvfs/*]
    foreach path [::tcl::tm::path list] {
        if {![string match /quenletvfs/* $path]} { ::tcl::tm::path remove $path }
    }
}
)tcl";

int ConfineLibrariesToArchive(Tcl_Interp* interp) {
    TclSetLibraryPath(Tcl_NewStringObj(kTclLibrary, -1));
    ObjRef encodings(Tcl_NewStringObj(kTclEncodings, -1));
    if (Tcl_SetEncodingSearchPath(encodings.get()) != TCL_OK) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("cannot look for encodings in \"%s\"", kTclEncodings));
        return TCL_ERROR;
    }
    // The system encoding was looked up before the archive was mounted; look it up again there.
    TclpSetInitialEncodings();
    TclSetPreInitScript(kConfineLibraries);
    return TCL_OK;
}

[[noreturn]] void FatalFromInterp(Tcl_Interp* interp) {
    platform::FatalErrorBox(Tcl_GetStringResult(interp));
}

int MountOwnArchive(Tcl_Interp* interp, Tcl_Obj* infoArray) {
    return Balevfs_Mount(interp, Tcl_GetNameOfExecutable(), kMountPoint, infoArray);
}

// Wrapped means: the flag exists, holds an integer, and that integer is not 0.
bool IsWrapped(Tcl_Interp* interp) {
    Tcl_Obj* flag = Tcl_GetVar2Ex(interp, kWrappedFlag, nullptr, TCL_GLOBAL_ONLY);
    int value = 0;
    if (flag == nullptr || Tcl_GetIntFromObj(nullptr, flag, &value) != TCL_OK) return false;
    return value != 0;
}

// Runs one initialisation routine and registers it as a static package.
bool InitPackage(Tcl_Interp* interp, const char* name, Tcl_PackageInitProc* init) {
    if (init(interp) != TCL_OK) return false;
    Tcl_StaticPackage(interp, name, init, nullptr);
    return true;
}

// Tk failed only because there is no X display to talk to. The boot then goes on without
// Tk, so that wrapped programs can offer a mode without windows (an unattended install,
// a build tool); their scripts see that Tk is missing (no "tk" command).
bool NoDisplayReachable(Tcl_Interp* interp) {
    const char* message = Tcl_GetStringResult(interp);
    return Tcl_StringMatch(message, "no display name*") ||
           Tcl_StringMatch(message, "couldn't connect to display*");
}

// A program whose archive holds the member quenlet-tool (in front of splash.tcl, when it has
// one) is a command-line tool, quenlet-wrap among them: its arguments are all its own and it
// needs no display, so Tk is not initialised. (Tk would otherwise take its options out of
// ::argv, abbreviations included: "-h" asks Tk for its own help and stops the start, "-v x"
// would be a visual.) Scripts can still bring Tk in with quenlet::loadTk.
bool IsCommandLineTool() {
    ObjRef marker(Tcl_NewStringObj(kToolMarker, -1));
    return Tcl_FSAccess(marker.get(), 0 /* exists */) == 0;
}

}  // namespace

}  // namespace quenlet::startup

extern "C" int Quenlet_AppInit(Tcl_Interp* interp) {
    using namespace quenlet::startup;
    if (Tcl_SetVar2Ex(interp, "argv", nullptr, platform::ProcessArgumentList(),
                      TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) == nullptr) {
        FatalFromInterp(interp);
    }

    if (Quenlet_Init(interp) != TCL_OK) FatalFromInterp(interp);

    quenlet::ObjRef infoArray(Tcl_NewStringObj(kInfoArray, -1));
    const int mounted = MountOwnArchive(interp, infoArray.get());
    if (mounted == TCL_ERROR) FatalFromInterp(interp);

    for (const LibraryVariable& variable : kLibraryVariables) {
        if (Tcl_SetVar2(interp, "env", variable.name, variable.value, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) ==
            nullptr) {
            FatalFromInterp(interp);
        }
    }
    if (ConfineLibrariesToArchive(interp) != TCL_OK) FatalFromInterp(interp);
    if (Tcl_Init(interp) != TCL_OK) FatalFromInterp(interp);
#ifdef _WIN32
    // Tcl's registry package, linked in: it exists only on Windows.
    if (!InitPackage(interp, "registry", Registry_Init)) FatalFromInterp(interp);
#endif

    const bool tool = IsCommandLineTool();
    const bool withTk = !tool && InitPackage(interp, "tk", Tk_Init);
    if (!withTk && !tool && !NoDisplayReachable(interp)) return TCL_ERROR;
    if (withTk) {
        if (!InitPackage(interp, "tile", Tile_Init)) return TCL_ERROR;
        if (!InitPackage(interp, "tkpng", Tkpng_Init)) return TCL_ERROR;
    }
    Tcl_ResetResult(interp);

    // boot.tcl may be missing or fail; neither stops the boot.
    Tcl_EvalFile(interp, kBootScript);
    Tcl_ResetResult(interp);

    // The second half of stopping after the splash (see the top of this file).
    if (IsWrapped(interp)) {
        Tcl_SetStartupScript(Tcl_NewStringObj(kMainScript, -1), nullptr);
        // Tk's main routine took the program for an interactive shell when its standard input
        // is a terminal and no script was named; it runs main.tcl instead. (On Windows the
        // console window would otherwise show beside the application's own.)
        Tcl_SetVar2(interp, "tcl_interactive", nullptr, "0", TCL_GLOBAL_ONLY);
        if (mounted == BALEVFS_SPLASH_STOP) {
            quenlet::ObjRef splash(Tcl_NewStringObj(kSplashScript, -1));
            Tcl_FSEvalFile(interp, splash.get());
            MountOwnArchive(interp, nullptr);
            Tcl_ResetResult(interp);
        }
    }

    if (withTk && platform::CreateConsole(interp) != TCL_OK) FatalFromInterp(interp);
    return TCL_OK;
}

extern "C" void Quenlet_Panic(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    quenlet::startup::platform::FatalErrorBox(text);
}
