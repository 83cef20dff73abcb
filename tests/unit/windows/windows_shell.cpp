// windows_shell: Tcl with the quenlet::Windows:: commands, for the script suites of
// this folder and for the Windows build's suite that compares the two layers.
#include <tcl.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <vector>

#include "windows/linux/ansi_text.h"
#include "windows/linux/pe_version.h"
#include "windows/windows_commands.h"

namespace {

// peVersionString file table key: the text of \StringFileInfo\<table>\<key> in the PE
// file's version resource as the Linux layer's reader finds it (UTF-8), or an error when
// the file, the resource or the string is missing. Lets the suites ask the reader about
// string tables that "dll version" does not read.
int PeVersionStringCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    using namespace quenlet::windows::linux_layer;
    if (objc != 4) {
        Tcl_WrongNumArgs(interp, 1, objv, "file table key");
        return TCL_ERROR;
    }
    std::ifstream in(Tcl_GetString(objv[1]), std::ios::binary);
    std::vector<char> chars{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::span<const std::byte> image(reinterpret_cast<const std::byte*>(chars.data()), chars.size());
    std::optional<std::u16string> text;
    if (auto resource = FindVersionResource(image)) {
        std::string table = Tcl_GetString(objv[2]), key = Tcl_GetString(objv[3]);
        text = FindVersionString(*resource, Cp1252ToUtf16(table), Cp1252ToUtf16(key));
    }
    if (!text) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("no such version string", -1));
        return TCL_ERROR;
    }
    std::string utf8 = Utf16ToUtf8(*text);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(utf8.data(), static_cast<int>(utf8.size())));
    return TCL_OK;
}

int ShellAppInit(Tcl_Interp* interp) {
    if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
    // Also offered as a static package, so suites can load the commands into child interpreters.
    Tcl_StaticPackage(nullptr, "Windowscommands", WindowsCommands_Register, WindowsCommands_Register);
    Tcl_CreateObjCommand(interp, "peVersionString", PeVersionStringCmd, nullptr, nullptr);
    return WindowsCommands_Register(interp);
}

}  // namespace

int main(int argc, char** argv) {
    Tcl_Main(argc, argv, ShellAppInit);
    return 0;
}
