#include "vfs/filesystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/tcl_ref.h"
#include "vfs/path.h"

namespace vfs_hooks {

namespace {

constexpr int kDirectoryMode = 040555;
constexpr int kFileMode = 0100555;

bool IsLive(const VfsFormat& format, const VfsEntry& entry) {
    if (format.isLive) return format.isLive(entry);
    return entry.mount && entry.mount->live;
}

// Glob type filter: files only, or directories (and mount points) only.
bool PassesTypes(const VfsEntry& entry, const Tcl_GlobTypeData* types) {
    if (!types) return true;
    if ((types->type & TCL_GLOB_TYPE_FILE) && entry.isDirectory) return false;
    if ((types->type & (TCL_GLOB_TYPE_DIR | TCL_GLOB_TYPE_MOUNT)) && !entry.isDirectory) return false;
    if ((types->type & TCL_GLOB_TYPE_MOUNT) && entry.parent) return false;
    return true;
}

// Joins a directory path and a child's name. Tcl reads a name that begins with "~" as a
// home directory, and joining to it would give that home directory instead of the child,
// so such a name is joined as "./~name" (the join drops the "./" again).
Tcl_Obj* JoinChild(Tcl_Obj* directory, Tcl_Obj* name) {
    const char* text = Tcl_GetString(name);
    if (text[0] != '~') return Tcl_FSJoinToPath(directory, 1, &name);
    quenlet::ObjRef relative(Tcl_ObjPrintf("./%s", text));
    Tcl_Obj* element = relative.get();
    return Tcl_FSJoinToPath(directory, 1, &element);
}

}  // namespace

int PathInFilesystem(const VfsFormat& format, Tcl_Obj* path, ClientData* entryOut) {
    VfsTables& tables = format.tables();
    if (tables.Empty()) return -1;
    VfsEntry* entry = tables.Find(VfsCanonicalPath(Tcl_GetString(path)));
    if (!entry) return -1;
    VfsTables::Retain(entry);
    *entryOut = entry;
    return TCL_OK;
}

ClientData DupInternalRep(ClientData entry) {
    VfsTables::Retain(static_cast<VfsEntry*>(entry));
    return entry;
}

void FreeInternalRep(ClientData entry) {
    VfsTables::Release(static_cast<VfsEntry*>(entry));
}

Tcl_Obj* InternalToNormalized(ClientData entry) {
    const std::string path = VfsTables::FullPath(static_cast<VfsEntry*>(entry));
    return Tcl_NewStringObj(path.data(), static_cast<int>(path.size()));
}

VfsEntry* LiveEntry(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Obj* path) {
    auto* entry = static_cast<VfsEntry*>(Tcl_FSGetInternalRep(path, fs));
    return entry && IsLive(format, *entry) ? entry : nullptr;
}

int Stat(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Obj* path, Tcl_StatBuf* buf) {
    const VfsEntry* entry = LiveEntry(format, fs, path);
    if (!entry) {
        Tcl_SetErrno(ENOENT);
        return -1;
    }
    std::memset(buf, 0, sizeof *buf);
    buf->st_mode = entry->isDirectory ? kDirectoryMode : kFileMode;
    buf->st_size = entry->uncompressedSize;
    buf->st_atime = buf->st_mtime = buf->st_ctime = static_cast<time_t>(entry->time);
    return 0;
}

int Access(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Obj* path, int mode) {
    if (mode & (W_OK | X_OK)) {
        Tcl_SetErrno(EACCES);
        return -1;
    }
    if (!LiveEntry(format, fs, path)) {
        Tcl_SetErrno(ENOENT);
        return -1;
    }
    return 0;
}

Tcl_Channel Open(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Interp* interp, Tcl_Obj* path) {
    VfsEntry* entry = LiveEntry(format, fs, path);
    if (!entry) {
        Tcl_SetErrno(ENOENT);
        return nullptr;
    }
    if (entry->isDirectory) {
        Tcl_SetErrno(EISDIR);
        if (interp) {
            Tcl_SetObjResult(interp, Tcl_ObjPrintf("couldn't open \"%s\": %s", Tcl_GetString(path),
                                                   Tcl_PosixError(interp)));
        }
        return nullptr;
    }
    return format.openChannel(interp, *entry);
}

int MatchInDirectory(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Interp* interp, Tcl_Obj* result,
                     Tcl_Obj* path, const char* pattern, Tcl_GlobTypeData* types) {
    if (types && (types->type & TCL_GLOB_TYPE_MOUNT)) {
        std::string mountPattern = VfsCanonicalPath(Tcl_GetString(path));
        mountPattern += '/';
        if (pattern) mountPattern += pattern;
        for (VfsMount* mount : format.tables().Mounts()) {
            const char* point = Tcl_GetString(mount->mountPoint.get());
            if (Tcl_StringCaseMatch(point, mountPattern.c_str(), TCL_MATCH_NOCASE)) {
                Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(point, -1));
            }
        }
        return TCL_OK;
    }
    const VfsEntry* entry = LiveEntry(format, fs, path);
    if (!entry) {
        if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj("stale file handle", -1));
        return TCL_ERROR;
    }
    if (!pattern) {
        if (PassesTypes(*entry, types)) Tcl_ListObjAppendElement(nullptr, result, path);
        return TCL_OK;
    }
    if (!entry->isDirectory) return TCL_OK;
    for (const VfsEntry* child = entry->firstChild; child; child = child->nextSibling) {
        if (!PassesTypes(*child, types)) continue;
        if (!Tcl_StringCaseMatch(Tcl_GetString(child->name.get()), pattern, TCL_MATCH_NOCASE)) continue;
        Tcl_ListObjAppendElement(nullptr, result, JoinChild(path, child->name.get()));
    }
    return TCL_OK;
}

Tcl_Obj* ListVolumes(const VfsFormat& format) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (VfsMount* mount : format.tables().Mounts()) {
        // Tcl takes any path that begins with a volume's text to lie on that volume, so
        // the mount point is listed with its separator: "/mnt2/x" is not on "/mnt/".
        std::string volume = Tcl_GetString(mount->mountPoint.get());
        volume.push_back('/');
        Tcl_ListObjAppendElement(nullptr, list,
                                 Tcl_NewStringObj(volume.data(), static_cast<int>(volume.size())));
    }
    return list;
}

int AttrsGet(const VfsFormat& format, const Tcl_Filesystem* fs, int index, Tcl_Obj* path, Tcl_Obj** result) {
    const VfsEntry* entry = LiveEntry(format, fs, path);
    if (!entry || index < 0) return TCL_ERROR;
    for (int i = 0; i <= index; ++i) {
        if (!format.attributeNames[i]) return TCL_ERROR;
    }
    return format.getAttribute(index, *entry, result);
}

int Chdir(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Obj* path) {
    const VfsEntry* entry = LiveEntry(format, fs, path);
    return entry && entry->isDirectory ? 0 : -1;
}

}  // namespace vfs_hooks
