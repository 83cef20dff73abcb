// zvfs::mount and zvfs::unmount: reading an archive's central directory into the entry
// tree, and taking mounts away again.
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "vfs/member_channel.h"
#include "vfs/path.h"
#include "zvfs/channel_source.h"
#include "zvfs/dos_time.h"
#include "zvfs/state.h"
#include "zvfs/zip_directory.h"
#include "formats/zip/records.h"

namespace quenlet::zvfs {

namespace {

struct ZipMount : VfsMount {};

void SetResult(Tcl_Interp* interp, std::string_view text) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
}

// The archive path made absolute, for opening the archive again when a member is read.
std::string AbsoluteHostPath(Tcl_Interp* interp, Tcl_Obj* archive) {
    Tcl_Obj* normalized = Tcl_FSGetNormalizedPath(interp, archive);
    return normalized ? Tcl_GetString(normalized) : Tcl_GetString(archive);
}

int ListArchives(Tcl_Interp* interp) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (const std::string& archive : State().tables->ArchivePaths()) {
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(archive.data(), static_cast<int>(archive.size())));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int FindMountPoint(Tcl_Interp* interp, Tcl_Obj* archive) {
    const std::optional<std::string> point = State().tables->MountPointOf(VfsCanonicalPath(Tcl_GetString(archive)));
    if (!point) {
        SetResult(interp, "archive not mounted by zvfs");
        return TCL_ERROR;
    }
    SetResult(interp, *point);
    return TCL_OK;
}

bool FitsWide(std::uint64_t value) {
    return value <= static_cast<std::uint64_t>(std::numeric_limits<Tcl_WideInt>::max());
}

// Puts one central-directory record into the tree. A name ending in '/' is a directory.
// Names are placed below the mount point whatever they hold (leading separators, drive
// prefixes and ".." cannot leave it); a name that comes to nothing is skipped.
void AddRecord(VfsTables& tables, ZipMount* mount, const ZipMember& member, DosTimeConverter& times) {
    std::string_view name = member.name;
    const bool isDirectory = !name.empty() && name.back() == '/';
    if (isDirectory) name.remove_suffix(1);
    const std::vector<std::string> components = VfsMemberComponents(name);
    if (components.empty()) return;
    VfsEntry* entry = tables.AddMember(mount, components);
    entry->isDirectory = isDirectory;
    entry->method = member.method;
    entry->offset = static_cast<Tcl_WideInt>(member.localHeaderOffset);
    entry->time = times.Convert(member.dosDate, member.dosTime);
    entry->crc = member.crc32;
    entry->storedSize = static_cast<Tcl_WideInt>(member.compressedSize);
    entry->uncompressedSize = static_cast<Tcl_WideInt>(member.uncompressedSize);
    VfsTables::SetMount(entry, mount);
}

int Mount(Tcl_Interp* interp, Tcl_Obj* archive, Tcl_Obj* mountPoint) {
    quenlet::ChannelOwner chan = VfsOpenHostFile(interp, Tcl_GetString(archive));
    if (!chan) return TCL_ERROR;
    ChannelSource source(chan.get());
    EndRecord end;
    if (!FindZipEnd(source, end)) {
        SetResult(interp, kBadEndRecord);
        return TCL_ERROR;
    }

    VfsTables& tables = *State().tables;
    const std::string archiveKey = VfsCanonicalPath(Tcl_GetString(archive));
    const std::string pointKey = VfsCanonicalPath(Tcl_GetString(mountPoint));
    const std::string key = archiveKey + ":" + pointKey;
    // One mount or unmount of this format at a time, across threads.
    const auto operation = tables.MountOperation();
    bool mounted = false;
    {
        const auto lock = tables.ReadLock();
        mounted = tables.FindMount(key) != nullptr;
    }
    if (mounted) {
        Tcl_ResetResult(interp);
        return TCL_OK;
    }

    // The whole directory is read and checked before anything is added, so a bad
    // record leaves no trace.
    ZipDirectory directory;
    bool valid = ReadCentralDirectory(source, end, directory);
    for (const ZipMember& member : directory.members) {
        valid = valid && FitsWide(member.localHeaderOffset) && FitsWide(member.compressedSize) &&
                FitsWide(member.uncompressedSize);
    }
    if (!valid) {
        SetResult(interp, kBadCentralRecord);
        return TCL_ERROR;
    }
    chan.close();

    auto* mount = new ZipMount;
    mount->archivePath = archiveKey;
    mount->mountPoint = pointKey;
    mount->hostPath = AbsoluteHostPath(interp, archive);
    {
        // Readers see the archive once it is whole.
        const auto lock = tables.WriteLock();
        tables.AddMount(key, mount);
        tables.AddMountPoint(mount);
        DosTimeConverter times;
        for (const ZipMember& member : directory.members) AddRecord(tables, mount, member, times);
    }

    Tcl_FSMountsChanged(Filesystem());
    Tcl_SetObjResult(interp, mountPoint);
    return TCL_OK;
}

}  // namespace

int MountCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    switch (objc) {
        case 1:
            return ListArchives(interp);
        case 2:
            return FindMountPoint(interp, objv[1]);
        case 3:
            return Mount(interp, objv[1], objv[2]);
        default:
            Tcl_WrongNumArgs(interp, 1, objv, "?zipFile? ?mountPoint?");
            return TCL_ERROR;
    }
}

int UnmountCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "mountPoint");
        return TCL_ERROR;
    }
    const char* pattern = Tcl_GetString(objv[1]);
    VfsTables& tables = *State().tables;
    bool removed = false;
    {
        const auto operation = tables.MountOperation();
        removed = tables.RemoveMatching(pattern) > 0;
    }
    if (!removed) {
        Tcl_AppendResult(interp, pattern, " is not a zvfs mount", nullptr);
        return TCL_ERROR;
    }
    Tcl_FSMountsChanged(Filesystem());
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace quenlet::zvfs
