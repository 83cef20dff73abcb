/*
 * Shared steps of the mount and unmount commands, all working on one VfsTables. Lookups go by the
 * canonical key form from VfsCanonicalPath, which is absolute, cleaned and lower case, while the
 * path an archive is reopened by keeps its case through Tcl's normalisation. Removal happens
 * inside the table's mount-operation scope, and Tcl is told of the change only after that scope
 * has closed.
 */
#include "vfs/mount_commands.h"

#include <optional>

#include "common/tcl_ref.h"
#include "vfs/path.h"

namespace quenlet::vfs {

std::string VfsAbsoluteHostPath(Tcl_Interp* interp, const char* archive) {
    quenlet::ObjRef path(Tcl_NewStringObj(archive, -1));
    // When Tcl cannot normalise the path it returns null, and the archive text is then used
    // exactly as given.
    Tcl_Obj* normalized = Tcl_FSGetNormalizedPath(interp, path.get());
    return normalized ? Tcl_GetString(normalized) : archive;
}

int VfsListArchives(Tcl_Interp* interp, const VfsTables& tables) {
    // Without an interpreter there is nowhere to put the list, and the call still succeeds.
    if (!interp) return TCL_OK;
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (const std::string& archive : tables.ArchivePaths()) {
        Tcl_ListObjAppendElement(nullptr, list,
                                 Tcl_NewStringObj(archive.data(), static_cast<int>(archive.size())));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int VfsFindMountPoint(Tcl_Interp* interp, const VfsTables& tables, const char* archive,
                      const char* notMounted) {
    // The key is canonical, so "C:/X/../a.zip" and "c:/a.zip" find the same mount.
    const std::optional<std::string> point = tables.MountPointOf(VfsCanonicalPath(archive));
    if (!point) {
        if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj(notMounted, -1));
        return TCL_ERROR;
    }
    if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj(point->data(), static_cast<int>(point->size())));
    return TCL_OK;
}

bool VfsUnmount(VfsTables& tables, const Tcl_Filesystem* filesystem, const char* mountPoint) {
    bool removed = false;
    {
        // The guard's scope ends before Tcl_FSMountsChanged, so Tcl is notified only after the
        // operation has been released.
        const auto operation = tables.MountOperation();
        removed = tables.RemoveMatching(mountPoint) > 0;
    }
    if (removed) Tcl_FSMountsChanged(filesystem);
    return removed;
}

}  // namespace quenlet::vfs
