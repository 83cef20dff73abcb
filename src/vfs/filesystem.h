// The read-only Tcl file system that shows an archive format's entry tree. A format
// describes itself with a VfsFormat and registers VfsFilesystem<format>::Record() with
// VfsRegisterFilesystem (format_registry.h).
#pragma once

#include <tcl.h>

#include <vector>

#include "vfs/attributes.h"
#include "vfs/entry_tree.h"
#include "vfs/format_registry.h"

namespace quenlet::vfs {

struct VfsFormat {
    const char* fsName;    // file system and channel type name, e.g. "balevfs"
    const char* pathType;  // what `file system` reports as path type
    VfsTables& (*tables)();
    // The attributes of `file attributes`, in Tcl's order, ended by a null name. Their
    // value functions run under the read lock.
    const VfsAttribute* attributes;
    // Opens a member channel for a live entry that is not a directory; null on failure
    // (with a message in interp when there is one). `path` is the path value as the script
    // gave it, for messages. Called without the lock, with a snapshot of the entry
    // (VfsEntrySnapshot).
    Tcl_Channel (*openChannel)(Tcl_Interp* interp, Tcl_Obj* path, VfsEntry& entry);
    // Whether an entry counts; null means "its mount is live". Called under the read lock.
    bool (*isLive)(const VfsEntry& entry);
    // Whether entries carry the CRC-32 of their data (VfsEntry::crc), checked when a member
    // is read from its start to its end in one pass.
    bool hasCrc;
};

// The hooks, each given the format and its Tcl_Filesystem record.
namespace vfs_hooks {
int PathInFilesystem(const VfsFormat& format, Tcl_Obj* path, ClientData* entryOut);
ClientData DupInternalRep(ClientData entry);
void FreeInternalRep(ClientData entry);
Tcl_Obj* InternalToNormalized(ClientData entry);
int Stat(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Obj* path, Tcl_StatBuf* buf);
int Access(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Obj* path, int mode);
Tcl_Channel Open(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Interp* interp, Tcl_Obj* path, int mode);
int MatchInDirectory(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Interp* interp, Tcl_Obj* result,
                     Tcl_Obj* path, const char* pattern, Tcl_GlobTypeData* types);
Tcl_Obj* ListVolumes(const VfsFormat& format);
int AttrsGet(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Interp* interp, int index, Tcl_Obj* path,
             Tcl_Obj** result);
int Chdir(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Obj* path);
// Every change is refused: the mounts are read-only (EROFS).
int ReadOnly(Tcl_Obj* path);
int ReadOnlyPair(Tcl_Obj* source, Tcl_Obj* target);
int ReadOnlyTree(Tcl_Obj* path, Tcl_Obj* other, Tcl_Obj** errorPtr);
int ReadOnlyUtime(Tcl_Obj* path, struct utimbuf* times);
Tcl_Obj* Link(Tcl_Obj* path, Tcl_Obj* target, int linkType);
// The live entry of a path in this file system, or null. No reference is added (the path
// value holds one); its fields are read under the format's read lock.
VfsEntry* LiveEntry(const VfsFormat& format, const Tcl_Filesystem* fs, Tcl_Obj* path);
}  // namespace vfs_hooks

template <const VfsFormat& F>
class VfsFilesystem {
public:
    static const Tcl_Filesystem* Record() { return &record_; }
    // The live entry that a path names in this file system, or null (see vfs_hooks::LiveEntry).
    static VfsEntry* LiveEntry(Tcl_Obj* path) { return vfs_hooks::LiveEntry(F, &record_, path); }

private:
    static int PathIn(Tcl_Obj* path, ClientData* out) { return vfs_hooks::PathInFilesystem(F, path, out); }
    static Tcl_Obj* PathType(Tcl_Obj*) { return Tcl_NewStringObj(F.pathType, -1); }
    static Tcl_Obj* Separator(Tcl_Obj*) { return Tcl_NewStringObj("/", 1); }
    static int Stat(Tcl_Obj* path, Tcl_StatBuf* buf) { return vfs_hooks::Stat(F, &record_, path, buf); }
    static int Access(Tcl_Obj* path, int mode) { return vfs_hooks::Access(F, &record_, path, mode); }
    static Tcl_Channel Open(Tcl_Interp* interp, Tcl_Obj* path, int mode, int) {
        return vfs_hooks::Open(F, &record_, interp, path, mode);
    }
    static int Match(Tcl_Interp* interp, Tcl_Obj* result, Tcl_Obj* path, const char* pattern,
                     Tcl_GlobTypeData* types) {
        return vfs_hooks::MatchInDirectory(F, &record_, interp, result, path, pattern, types);
    }
    static Tcl_Obj* Volumes() { return vfs_hooks::ListVolumes(F); }
    static const char* const* AttrStrings(Tcl_Obj*, Tcl_Obj**) {
        static const std::vector<const char*> names = VfsAttributeNames(F.attributes);
        return names.data();
    }
    static int AttrsGet(Tcl_Interp* interp, int index, Tcl_Obj* path, Tcl_Obj** result) {
        return vfs_hooks::AttrsGet(F, &record_, interp, index, path, result);
    }
    static int AttrsSet(Tcl_Interp*, int, Tcl_Obj*, Tcl_Obj*) { return TCL_ERROR; }
    static int RemoveDirectory(Tcl_Obj* path, int, Tcl_Obj** errorPtr) {
        return vfs_hooks::ReadOnlyTree(path, nullptr, errorPtr);
    }
    static int Chdir(Tcl_Obj* path) { return vfs_hooks::Chdir(F, &record_, path); }

    static inline const Tcl_Filesystem record_ = {
        F.fsName,
        sizeof(Tcl_Filesystem),
        TCL_FILESYSTEM_VERSION_1,
        PathIn,
        vfs_hooks::DupInternalRep,
        vfs_hooks::FreeInternalRep,
        vfs_hooks::InternalToNormalized,
        nullptr,  // createInternalRepProc
        nullptr,  // normalizePathProc
        PathType,
        Separator,
        Stat,
        Access,
        Open,
        Match,
        vfs_hooks::ReadOnlyUtime,
        vfs_hooks::Link,
        Volumes,
        AttrStrings,
        AttrsGet,
        AttrsSet,
        vfs_hooks::ReadOnly,      // createDirectoryProc
        RemoveDirectory,          // removeDirectoryProc
        vfs_hooks::ReadOnly,      // deleteFileProc
        vfs_hooks::ReadOnlyPair,  // copyFileProc
        vfs_hooks::ReadOnlyPair,  // renameFileProc
        vfs_hooks::ReadOnlyTree,  // copyDirectoryProc
        nullptr,  // lstatProc
        nullptr,  // loadFileProc
        nullptr,  // getCwdProc
        Chdir,
    };
};

}  // namespace quenlet::vfs
