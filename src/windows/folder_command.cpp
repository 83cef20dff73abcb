// quenlet::Windows::getFolder dirType
#include <algorithm>
#include <string>

#include "windows/commands.h"
#include "windows/folder_words.h"
#include "windows/platform.h"
#include "windows/shell_version.h"

namespace quenlet::windows {

int GetFolderCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // The shell version is read even before arguments are checked. At kShellVersion5 or above all
    // folder words are offered; below it, only the older table.
    std::uint32_t shellVersion = CachedShellVersion(ProcessShellVersions().getFolder);
    if (objc < 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "dirType");
        return TCL_ERROR;
    }
    const FolderWord* table =
        shellVersion >= kShellVersion5 ? kFolderWords.data() : kOldShellFolderWords.data();
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], table, sizeof(FolderWord), "option", 0, &index) !=
        TCL_OK) {
        return TCL_ERROR;
    }
    // A folder without a path gives an empty result, not an error.
    std::string path = platform::SpecialFolderPath(table[index].csidl).value_or(std::string());
    // Backslashes become forward slashes.
    std::replace(path.begin(), path.end(), '\\', '/');
    Tcl_SetObjResult(interp, Tcl_NewStringObj(path.data(), static_cast<int>(path.size())));
    return TCL_OK;
}

}  // namespace quenlet::windows
