// zvfs::mount and zvfs::unmount: reading an archive's central directory into the entry
// tree, and taking mounts away again.
#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "vfs/member_channel.h"
#include "vfs/mount_commands.h"
#include "vfs/path.h"
#include "zvfs/channel_source.h"
#include "zvfs/dos_time.h"
#include "zvfs/state.h"
#include "zvfs/zip_directory.h"
#include "formats/zip/records.h"
#include "zvfs/zip_names.h"

namespace quenlet::zvfs {

using namespace vfs;

namespace {

struct ZipMount : VfsMount {};

void SetResult(Tcl_Interp* interp, std::string_view text) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
}

// Member names as Tcl text: cut at a NUL, then read as UTF-8 or ISO 8859-1
// (MemberNameEncoding), so that a script can type every name it is shown. Both encodings
// are built into Tcl.
class NameDecoder {
public:
    NameDecoder()
        : utf8_(Tcl_GetEncoding(nullptr, "utf-8")), latin1_(Tcl_GetEncoding(nullptr, "iso8859-1")) {}
    ~NameDecoder() {
        Tcl_FreeEncoding(utf8_);
        Tcl_FreeEncoding(latin1_);
    }
    NameDecoder(const NameDecoder&) = delete;
    NameDecoder& operator=(const NameDecoder&) = delete;

    // Decodes a name in place.
    void Decode(std::string& name) const {
        name.resize(CutAtNul(name).size());
        // Tcl's text is UTF-8 for every character below U+10000 (the NUL is gone), so such
        // UTF-8 names stay as they are; names with longer characters go through Tcl.
        const bool hasLongCharacters = std::any_of(
            name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xF0; });
        const NameEncoding encoding = MemberNameEncoding(name);
        if (encoding == NameEncoding::Utf8 && !hasLongCharacters) return;
        Tcl_DString text;
        Tcl_ExternalToUtfDString(encoding == NameEncoding::Utf8 ? utf8_ : latin1_, name.data(),
                                 static_cast<int>(name.size()), &text);
        name.assign(Tcl_DStringValue(&text), static_cast<std::size_t>(Tcl_DStringLength(&text)));
        Tcl_DStringFree(&text);
    }

private:
    Tcl_Encoding utf8_;
    Tcl_Encoding latin1_;
};

bool FitsWide(std::uint64_t value) {
    return value <= static_cast<std::uint64_t>(std::numeric_limits<Tcl_WideInt>::max());
}

// Puts one central-directory record into the tree. A name ending in '/' is a directory.
// Names are placed below the mount point whatever they hold (leading separators, drive
// prefixes and ".." cannot leave it); a name that comes to nothing (after its cut at a
// NUL) is skipped, so no record can name the mount point or a directory as itself.
// The member's name is already decoded (NameDecoder).
void AddRecord(VfsTables& tables, ZipMount* mount, const ZipMember& member, DosTimeConverter& times) {
    std::string_view name = member.name;
    const bool isDirectory = !name.empty() && name.back() == '/';
    if (isDirectory) name.remove_suffix(1);
    const std::vector<std::string> components = VfsMemberComponents(name);
    if (components.empty()) return;
    VfsEntry* entry = tables.AddMember(mount, components);
    entry->isDirectory = isDirectory;
    entry->method = member.method;
    entry->encrypted = (member.flags & kFlagEncrypted) != 0 || member.method == kMethodAes;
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
    {
        const NameDecoder decoder;
        for (ZipMember& member : directory.members) decoder.Decode(member.name);
    }

    auto* mount = new ZipMount;
    mount->archivePath = archiveKey;
    mount->mountPoint = pointKey;
    mount->hostPath = VfsAbsoluteHostPath(interp, Tcl_GetString(archive));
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
            return VfsListArchives(interp, *State().tables);
        case 2:
            return VfsFindMountPoint(interp, *State().tables, Tcl_GetString(objv[1]), "archive not mounted by zvfs");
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
    if (!VfsUnmount(*State().tables, Filesystem(), pattern)) {
        Tcl_AppendResult(interp, pattern, " is not a zvfs mount", nullptr);
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace quenlet::zvfs
