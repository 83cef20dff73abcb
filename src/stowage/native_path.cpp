// Which paths the writers reach through the operating system directly.
#include "stowage/native_path.h"

#include <cstring>

#include "common/tcl_ref.h"
#include "stowage/os_handle.h"

namespace quenlet::stowage {

namespace {

bool IsNativeFilesystem(Tcl_Obj* path) {
    const Tcl_Filesystem* fs = Tcl_FSGetFileSystemForPath(path);
    return fs != nullptr && fs->typeName != nullptr && std::strcmp(fs->typeName, "native") == 0;
}

// Whether the text names its file without the working directory.
bool IsAbsoluteText(Tcl_Obj* path) {
    return Tcl_FSGetPathType(path) == TCL_PATH_ABSOLUTE;
}

bool WorkingDirectoryIsNative() {
    Tcl_Obj* cwd = Tcl_FSGetCwd(nullptr);  // with a reference for us, or null
    if (cwd == nullptr) return false;
    ObjRef hold(cwd);
    Tcl_DecrRefCount(cwd);  // the reference Tcl_FSGetCwd handed over now lives in `hold`
    return IsNativeFilesystem(cwd);
}

}  // namespace

bool StowageNativePath(Tcl_Obj* path, std::string& native) {
    if (!platform::DirectFileAccess()) return false;
    ObjRef hold(path);  // Tcl's file-system calls refuse values that nobody holds
    int length = 0;
    const char* text = Tcl_GetStringFromObj(path, &length);
    if (length == 0 || text[0] == '~') return false;
    if (!IsNativeFilesystem(path)) return false;
    if (!IsAbsoluteText(path) && !WorkingDirectoryIsNative()) return false;
    DString external;
    Tcl_UtfToExternalDString(nullptr, text, length, external.get());
    native.assign(external.value(), static_cast<std::size_t>(external.length()));
    // A path that the system encoding cannot spell without a zero byte is left to Tcl.
    return native.find('\0') == std::string::npos;
}

}  // namespace quenlet::stowage
