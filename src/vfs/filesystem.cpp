#include "vfs/filesystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/tcl_ref.h"
#include "vfs/format_registry.h"
#include "vfs/path.h"

namespace quenlet::vfs {

namespace vfs_hooks {

namespace {

constexpr int kDirectoryMode = 040555;
constexpr int kFileMode = 0100555;

// Whether an entry counts. The caller holds the format's read lock.
bool IsLive(const VfsFormat& format, const VfsEntry& entry) {
    if (format.isLive) return format.isLive(entry);
    return entry.mount && entry.mount->live;
}

// The last component of an entry's name (a mount point's entry is named by its whole
// mount point).
std::string_view LastComponent(const VfsEntry& entry) {
    std::string_view name = entry.name();
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Whether Tcl's platform rule makes a name hidden: on Unix a leading dot.
bool IsHiddenName(std::string_view name) {
#ifdef _WIN32
    (void)name;
    return false;  // members carry no hidden attribute
#else
    return !name.empty() && name[0] == '.';
#endif
}

// Glob type filter. Each kind asked for must hold: files turn away directories,
// directories (and mount points) turn away members, mount points every entry with a
// parent, and links, pipes, sockets and devices everything (a filter asking for files and
// directories together thus lets nothing through). Each permission asked for must hold
// too: members are read-only and never writable or executable, and hidden follows the
// platform's name rule.
bool PassesTypes(const VfsEntry& entry, const Tcl_GlobTypeData* types) {
    if (!types) return true;
    constexpr int kNoEntryIs =
        TCL_GLOB_TYPE_LINK | TCL_GLOB_TYPE_PIPE | TCL_GLOB_TYPE_SOCK | TCL_GLOB_TYPE_BLOCK | TCL_GLOB_TYPE_CHAR;
    if (types->type & kNoEntryIs) return false;
    if ((types->type & TCL_GLOB_TYPE_FILE) && entry.isDirectory) return false;
    if ((types->type & (TCL_GLOB_TYPE_DIR | TCL_GLOB_TYPE_MOUNT)) && !entry.isDirectory) return false;
    if ((types->type & TCL_GLOB_TYPE_MOUNT) && entry.parent) return false;
    if (types->perm & (TCL_GLOB_PERM_W | TCL_GLOB_PERM_X)) return false;
    if ((types->perm & TCL_GLOB_PERM_HIDDEN) && !IsHiddenName(LastComponent(entry))) return false;
    return true;
}

// Whether a pattern may match a child's name: on Unix a name with a leading dot is left
// out unless the pattern starts with a dot or hidden entries are asked for.
bool PatternReaches(std::string_view name, const char* pattern, const Tcl_GlobTypeData* types) {
    if (!IsHiddenName(name) || pattern[0] == '.') return true;
    return types && (types->perm & TCL_GLOB_PERM_HIDDEN);
}

// The entry that a path value holds as this file system's internal representation (Tcl
// resolves the path first when it has none), or null. The path value keeps the entry
// alive; its fields are read under the read lock. Called without the lock held.
VfsEntry* HeldEntry(const Tcl_Filesystem* fs, Tcl_Obj* path) {
    return static_cast<VfsEntry*>(Tcl_FSGetInternalRep(path, fs));
}

// Runs `use(entry)` under the read lock when the path has a live entry; false otherwise.
template <class Use>
bool WithLiveEntry(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Obj* path, Use&& use) {
    VfsEntry* entry = HeldEntry(fs, path);
    if (!entry) return false;
    const auto lock = format.tables().ReadLock();
    if (!IsLive(format, *entry)) return false;
    use(*entry);
    return true;
}

// Joins a directory path and a child's name. Tcl reads a name that begins with "~" as a
// home directory, and joining to it would give that home directory instead of the child,
// so such a name is joined as "./~name" (the join drops the "./" again).
Tcl_Obj* JoinChild(Tcl_Obj* directory, const std::string& name) {
    quenlet::ObjRef element(name[0] == '~' ? Tcl_ObjPrintf("./%s", name.c_str())
                                           : Tcl_NewStringObj(name.data(), static_cast<int>(name.size())));
    Tcl_Obj* elementObj = element.get();
    return Tcl_FSJoinToPath(directory, 1, &elementObj);
}

// The names of the children of a directory entry that match the pattern and the type
// filter, appended to `names`; with `seen` (lower-case names), only those not in it.
// Read lock held.
void CollectChildren(const VfsEntry& directory, const char* pattern, const Tcl_GlobTypeData* types,
                     std::unordered_set<std::string>* seen, std::vector<std::string>& names) {
    for (const VfsEntry* child = directory.FirstChild(); child; child = directory.NextChild(child)) {
        const std::string_view name = child->name();
        if (!PassesTypes(*child, types) || !PatternReaches(name, pattern, types)) continue;
        if (!Tcl_StringCaseMatch(child->NameText(), pattern, TCL_MATCH_NOCASE)) continue;
        if (seen && !seen->insert(VfsLowerAscii(name)).second) continue;
        names.emplace_back(name);
    }
}

// Another format's archives mounted at the same place show in the same listing: the
// children of its live directory at the same path, after this format's own `names`. A
// name that both hold is listed once (the path leads to the first file system that
// claims it).
void CollectOverlaidChildren(const VfsFormat& format, Tcl_Obj* path, const char* pattern,
                             const Tcl_GlobTypeData* types, std::vector<std::string>& names) {
    std::optional<std::string> key;
    std::unordered_set<std::string> seen;
    for (const VfsFormat* other : VfsRegisteredFormats()) {
        if (other == &format || other->tables().Empty()) continue;
        if (!key) {
            key = VfsCanonicalPath(Tcl_GetString(path));
            for (const std::string& name : names) seen.insert(VfsLowerAscii(name));
        }
        VfsTables& tables = other->tables();
        const auto lock = tables.ReadLock();
        const VfsEntry* directory = tables.Find(*key);
        if (directory && directory->isDirectory && IsLive(*other, *directory)) {
            CollectChildren(*directory, pattern, types, &seen, names);
        }
    }
}

// The mount points that lie directly in a directory (canonical form) and whose last
// component matches the pattern. A mount point at the root lies in no directory.
std::vector<std::string> MountPointsIn(VfsTables& tables, const std::string& directory, const char* pattern) {
    std::vector<std::string> found;
    const auto lock = tables.ReadLock();
    for (const VfsMount* mount : tables.Mounts()) {
        const std::string& point = mount->mountPoint;
        const std::size_t slash = point.rfind('/');
        if (point.empty() || slash == std::string::npos) continue;
        std::string_view parent = std::string_view(point).substr(0, slash);
        std::string_view within = directory;
#ifdef _WIN32
        // A mount point given without a drive lies on the current drive, and Tcl names the
        // directory it lists with its drive.
        const auto hasDrive = [](std::string_view text) { return text.size() >= 2 && text[1] == ':'; };
        if (!hasDrive(parent) && hasDrive(within)) within.remove_prefix(2);
#endif
        if (parent != within) continue;
        if (pattern && !Tcl_StringCaseMatch(point.c_str() + slash + 1, pattern, TCL_MATCH_NOCASE)) continue;
        found.push_back(point);
    }
    return found;
}

// Whether another registered format has an entry under the key. Takes their read locks.
// Whether the host system has something by this name (a file, a directory, a link),
// asked of the operating system directly: Tcl would ask the mounted file systems again.
bool HostHasName(const std::string& path) {
#ifdef _WIN32
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
    return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    struct stat native;
    return lstat(path.c_str(), &native) == 0;
#endif
}

bool OtherFormatHas(const VfsFormat& format, const std::string& key) {
    for (const VfsFormat* other : VfsRegisteredFormats()) {
        if (other == &format || other->tables().Empty()) continue;
        const auto lock = other->tables().ReadLock();
        if (other->tables().Find(key)) return true;
    }
    return false;
}

}  // namespace

int PathInFilesystem(const VfsFormat& format, Tcl_Obj* path, ClientData* entryOut) {
    VfsTables& tables = format.tables();
    if (tables.Empty()) return -1;
    const char* text = Tcl_GetString(path);
    const std::string key = VfsCanonicalPath(text);
    {
        const auto lock = tables.ReadLock();
        if (VfsEntry* entry = tables.Find(key)) {
            VfsTables::Retain(entry);
            *entryOut = entry;
            return TCL_OK;
        }
        // A name that is not there, directly in a directory of a live mount, belongs to
        // the mount all the same: creating it is refused there as on any read-only file
        // system, instead of going to the host's directory that the mount hides.
        const std::size_t slash = key.rfind('/');
        if (slash == std::string::npos) return -1;
        const VfsEntry* directory = tables.Find(std::string_view(key).substr(0, slash));
        if (!directory || !directory->isDirectory || !IsLive(format, *directory)) return -1;
    }
    // Unless the host system has something by that name (a mount over a directory that
    // exists), or another format's mount at the same place has the entry.
    if (HostHasName(VfsAbsolutePath(text)) || OtherFormatHas(format, key)) return -1;
    *entryOut = nullptr;  // no entry: missing, and read-only
    return TCL_OK;
}

ClientData DupInternalRep(ClientData entry) {
    if (entry) VfsTables::Retain(static_cast<VfsEntry*>(entry));
    return entry;
}

void FreeInternalRep(ClientData entry) {
    if (entry) VfsTables::Release(static_cast<VfsEntry*>(entry));
}

Tcl_Obj* InternalToNormalized(ClientData entry) {
    if (!entry) return nullptr;  // a missing name holds no entry
    const std::string path = VfsTables::FullPath(static_cast<VfsEntry*>(entry));
    return Tcl_NewStringObj(path.data(), static_cast<int>(path.size()));
}

VfsEntry* LiveEntry(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Obj* path) {
    VfsEntry* live = nullptr;
    WithLiveEntry(format, fs, path, [&](VfsEntry& entry) { live = &entry; });
    return live;
}

int Stat(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Obj* path, Tcl_StatBuf* buf) {
    std::memset(buf, 0, sizeof *buf);
    const bool found = WithLiveEntry(format, fs, path, [&](const VfsEntry& entry) {
        buf->st_mode = entry.isDirectory ? kDirectoryMode : kFileMode;
        buf->st_size = entry.uncompressedSize;
        buf->st_atime = buf->st_mtime = buf->st_ctime = static_cast<time_t>(entry.time);
    });
    if (!found) {
        Tcl_SetErrno(ENOENT);
        return -1;
    }
    return 0;
}

int Access(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Obj* path, int mode) {
    if (mode & (W_OK | X_OK)) {
        Tcl_SetErrno(EACCES);
        return -1;
    }
    if (!WithLiveEntry(format, fs, path, [](const VfsEntry&) {})) {
        Tcl_SetErrno(ENOENT);
        return -1;
    }
    return 0;
}

// Tcl leaves the message of a failed open to the file system.
Tcl_Channel OpenFailure(Tcl_Interp* interp, Tcl_Obj* path, int code) {
    Tcl_SetErrno(code);
    if (interp) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("couldn't open \"%s\": %s", Tcl_GetString(path), Tcl_PosixError(interp)));
    }
    return nullptr;
}

Tcl_Channel Open(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Interp* interp, Tcl_Obj* path, int mode) {
    if (mode & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) return OpenFailure(interp, path, EROFS);
    // The member is opened from a snapshot: opening reads the host file, which must not
    // happen under the lock, and an unmount meanwhile must not change what is opened.
    std::optional<VfsEntrySnapshot> snapshot;
    bool isDirectory = false;
    const bool found = WithLiveEntry(format, fs, path, [&](const VfsEntry& entry) {
        isDirectory = entry.isDirectory;
        if (!isDirectory) snapshot.emplace(entry);
    });
    // A path whose mount went away after Tcl chose this file system for it (another
    // thread unmounted) reads as missing.
    if (!found || isDirectory) return OpenFailure(interp, path, found ? EISDIR : ENOENT);
    return format.openChannel(interp, path, snapshot->entry());
}

int MatchInDirectory(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Interp* interp, Tcl_Obj* result,
                     Tcl_Obj* path, const char* pattern, Tcl_GlobTypeData* types) {
    if (types && (types->type & TCL_GLOB_TYPE_MOUNT)) {
        // Tcl adds what this returns to the listing of the directory itself.
        const std::string directory = VfsCanonicalPath(Tcl_GetString(path));
        for (const std::string& point : MountPointsIn(format.tables(), directory, pattern)) {
#ifdef _WIN32
            // Tcl takes the directory's normalized name (drive included) off the front of
            // each mount point it gets, so each is named after that, not as the table keys it.
            Tcl_Obj* normalized = Tcl_FSGetNormalizedPath(nullptr, path);
            Tcl_ListObjAppendElement(nullptr, result,
                                     JoinChild(normalized ? normalized : path, point.substr(point.rfind('/') + 1)));
#else
            Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(point.data(), static_cast<int>(point.size())));
#endif
        }
        return TCL_OK;
    }
    bool passes = false;
    bool isDirectory = false;
    std::vector<std::string> names;
    // A name that the mount does not hold matches nothing.
    if (!HeldEntry(fs, path)) return TCL_OK;
    const bool found = WithLiveEntry(format, fs, path, [&](const VfsEntry& entry) {
        passes = PassesTypes(entry, types);
        isDirectory = entry.isDirectory;
        if (pattern && isDirectory) CollectChildren(entry, pattern, types, nullptr, names);
    });
    if (!found) {
        if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj("stale file handle", -1));
        return TCL_ERROR;
    }
    if (!pattern) {
        if (passes) Tcl_ListObjAppendElement(nullptr, result, path);
        return TCL_OK;
    }
    if (!isDirectory) return TCL_OK;
    CollectOverlaidChildren(format, path, pattern, types, names);
    for (const std::string& name : names) Tcl_ListObjAppendElement(nullptr, result, JoinChild(path, name));
    return TCL_OK;
}

Tcl_Obj* ListVolumes(const VfsFormat& format) {
    return format.tables().VolumeList();
}

int AttrsGet(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Interp* interp, int index, Tcl_Obj* path,
             Tcl_Obj** result) {
    int rc = TCL_ERROR;
    const bool found = WithLiveEntry(
        format, fs, path, [&](const VfsEntry& entry) { rc = VfsGetAttribute(format.attributes, index, entry, result); });
    if (!found) {
        // A name that the mount does not hold, as Tcl reports it for host files.
        Tcl_SetErrno(ENOENT);
        if (interp) {
            Tcl_SetObjResult(interp, Tcl_ObjPrintf("could not read \"%s\": %s", Tcl_GetString(path),
                                                   Tcl_PosixError(interp)));
        }
    }
    return rc;
}

int Chdir(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Obj* path) {
    bool isDirectory = false;
    WithLiveEntry(format, fs, path, [&](const VfsEntry& entry) { isDirectory = entry.isDirectory; });
    if (isDirectory) return 0;
    Tcl_SetErrno(ENOENT);
    return -1;
}

int ReadOnly(Tcl_Obj*) {
    Tcl_SetErrno(EROFS);
    return -1;
}

int ReadOnlyPair(Tcl_Obj*, Tcl_Obj*) {
    Tcl_SetErrno(EROFS);
    return -1;
}

int ReadOnlyTree(Tcl_Obj* path, Tcl_Obj*, Tcl_Obj** errorPtr) {
    if (errorPtr) {
        // Tcl names this path in its message and drops the reference.
        *errorPtr = path;
        Tcl_IncrRefCount(path);
    }
    Tcl_SetErrno(EROFS);
    return -1;
}

int ReadOnlyUtime(Tcl_Obj*, struct utimbuf*) {
    Tcl_SetErrno(EROFS);
    return -1;
}

Tcl_Obj* Link(Tcl_Obj*, Tcl_Obj* target, int) {
    // Reading a link: no entry is one. Making one: refused.
    Tcl_SetErrno(target ? EROFS : EINVAL);
    return nullptr;
}


}  // namespace vfs_hooks

}  // namespace quenlet::vfs
