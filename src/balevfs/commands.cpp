// Balevfs_Init and the script commands balevfs::mount, balevfs::unmount, balevfs::setPassword.
#include <mutex>

#include "balevfs/balevfs.h"
#include "balevfs/state.h"

namespace quenlet::balevfs {

namespace {

// Leading words that start with '-' are options, and only -infoarray is known; repeating it means
// the last one wins. The number of words after the options decides what Balevfs_Mount does: list,
// query or mount. At most one option pair plus two words fit in objc ≤ 5.
int MountCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    static const char* const kOptions[] = {"-infoarray", nullptr};
    if (objc > 5) {
        Tcl_WrongNumArgs(interp, 1, objv, "?options? ?baleFile? ?mountPoint?");
        return TCL_ERROR;
    }
    Tcl_Obj* infoArray = nullptr;
    int i = 1;
    while (i < objc && Tcl_GetString(objv[i])[0] == '-') {
        int index = 0;
        if (Tcl_GetIndexFromObj(interp, objv[i], kOptions, "option", 0, &index) != TCL_OK) return TCL_ERROR;
        // An option as the last word has no value, which is an error with its own message.
        if (i + 1 >= objc) {
            Tcl_SetObjResult(interp, Tcl_ObjPrintf("no argument given for %s", Tcl_GetString(objv[i])));
            return TCL_ERROR;
        }
        infoArray = objv[i + 1];
        i += 2;
    }
    const int left = objc - i;
    const char* archive = left >= 1 ? Tcl_GetString(objv[i]) : nullptr;
    const char* mountPoint = left == 2 ? Tcl_GetString(objv[i + 1]) : nullptr;
    return Balevfs_Mount(interp, archive, mountPoint, infoArray);
}

// Takes exactly one word, the mount point, which Balevfs_Unmount matches as a glob pattern.
int UnmountCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "mountPoint");
        return TCL_ERROR;
    }
    return Balevfs_Unmount(interp, Tcl_GetString(objv[1]));
}

// Stores the byte-array form of the argument. The password is shared by every interpreter, so it
// is written under its mutex. An empty password is stored too, and OpenMember then adds no cipher.
int SetPasswordCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "password");
        return TCL_ERROR;
    }
    int length = 0;
    const unsigned char* bytes = Tcl_GetByteArrayFromObj(objv[1], &length);
    {
        const std::lock_guard lock(State().passwordMutex);
        State().password.assign(bytes, bytes + length);
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

}  // namespace quenlet::balevfs

using namespace quenlet::balevfs;

// Double-checked initialisation: the acquire load skips the lock once it is done, the relaxed
// reload is ordered by the mutex, and the release store publishes the registration.
extern "C" int Balevfs_Init(Tcl_Interp* interp) {
    BaleState& state = State();
    if (!state.initialised.load(std::memory_order_acquire)) {
        // Interpreters of several threads may get here at once.
        static auto* initMutex = new std::mutex;
        const std::lock_guard lock(*initMutex);
        if (!state.initialised.load(std::memory_order_relaxed)) {
            // On failure, initialised stays false, so a later call tries to register again.
            if (quenlet::vfs::VfsRegisterFilesystem(kBaleFormat, Filesystem()) != TCL_OK) return TCL_ERROR;
            // Lets other interpreters, safe ones included, get the package with `load {} Balevfs`.
            Tcl_StaticPackage(nullptr, "Balevfs", Balevfs_Init, Balevfs_Init);
            state.initialised.store(true, std::memory_order_release);
        }
    }
    // A null interp does only the process-wide registration.
    if (!interp) return TCL_OK;
    Tcl_PkgProvide(interp, "balevfs", "1.0");
    Tcl_CreateObjCommand(interp, "balevfs::setPassword", SetPasswordCmd, nullptr, nullptr);
    // Safe interpreters get only setPassword.
    if (!Tcl_IsSafe(interp)) {
        Tcl_CreateObjCommand(interp, "balevfs::mount", MountCmd, nullptr, nullptr);
        Tcl_CreateObjCommand(interp, "balevfs::unmount", UnmountCmd, nullptr, nullptr);
    }
    return TCL_OK;
}
