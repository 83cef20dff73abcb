// zvfs::mount and zvfs::unmount: reading an archive's central directory into the entry
// tree, and taking mounts away again.
#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/zip/records.h"
#include "vfs/member_channel.h"
#include "vfs/mount_commands.h"
#include "vfs/path.h"
#include "zvfs/channel_source.h"
#include "zvfs/dos_time.h"
#include "zvfs/state.h"
#include "zvfs/zip_directory.h"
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

    // The name as Tcl text; `scratch` holds it when it had to be converted.
    std::string_view Decode(std::string_view raw, std::string& scratch) const {
        const std::string_view name = CutAtNul(raw);
        // Tcl's text is UTF-8 for every character below U+10000 (the NUL is gone), so such
        // UTF-8 names stay as they are; names with longer characters go through Tcl.
        const bool hasLongCharacters = std::any_of(
            name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xF0; });
        const NameEncoding encoding = MemberNameEncoding(name);
        if (encoding == NameEncoding::Utf8 && !hasLongCharacters) return name;
        Tcl_DString text;
        Tcl_ExternalToUtfDString(encoding == NameEncoding::Utf8 ? utf8_ : latin1_, name.data(),
                                 static_cast<int>(name.size()), &text);
        scratch.assign(Tcl_DStringValue(&text), static_cast<std::size_t>(Tcl_DStringLength(&text)));
        Tcl_DStringFree(&text);
        return scratch;
    }

private:
    Tcl_Encoding utf8_;
    Tcl_Encoding latin1_;
};

bool FitsWide(std::uint64_t value) {
    return value <= static_cast<std::uint64_t>(std::numeric_limits<Tcl_WideInt>::max());
}

// The entries of a mount being read, made before the tables are touched (staged); those
// not handed to the tables are freed with it.
class StagedEntries {
public:
    StagedEntries() = default;
    ~StagedEntries() {
        for (VfsEntry* entry : entries_) VfsTables::DiscardStaged(entry);
    }
    StagedEntries(const StagedEntries&) = delete;
    StagedEntries& operator=(const StagedEntries&) = delete;

    void Reserve(std::size_t count) { entries_.reserve(count); }
    void Add(VfsEntry* entry) { entries_.push_back(entry); }
    std::vector<VfsEntry*>& entries() { return entries_; }
    // Puts them all into the tables (write lock held).
    void AddTo(VfsTables& tables, VfsMount* mount) {
        tables.ReserveEntries(entries_.size() + 1);
        for (VfsEntry*& entry : entries_) tables.AddStaged(mount, std::exchange(entry, nullptr));
        entries_.clear();
    }

private:
    std::vector<VfsEntry*> entries_;
};

// Makes the entry of one central-directory record. A name ending in '/' is a directory.
// Names are placed below the mount point whatever they hold (leading separators, drive
// prefixes and ".." cannot leave it); a name that comes to nothing (after its cut at a
// NUL) is skipped, so no record can name the mount point or a directory as itself.
// Offsets stay as stated here (the shift comes later). False when a number does not fit.
bool StageRecord(StagedEntries& staged, const ZipMember& member, std::string_view rawName,
                 const NameDecoder& decoder, std::string& scratch, DosTimeConverter& times) {
    if (!FitsWide(member.compressedSize) || !FitsWide(member.uncompressedSize)) return false;
    std::string_view name = decoder.Decode(rawName, scratch);
    const bool isDirectory = !name.empty() && name.back() == '/';
    if (isDirectory) name.remove_suffix(1);
    VfsEntry* entry = VfsTables::StageMember(name);
    if (!entry) return true;
    staged.Add(entry);
    entry->isDirectory = isDirectory;
    entry->method = member.method;
    entry->encrypted = (member.flags & kFlagEncrypted) != 0 || member.method == kMethodAes;
    entry->offset = static_cast<Tcl_WideInt>(member.localHeaderOffset);  // as stated, two's complement
    entry->time = times.Convert(member.dosDate, member.dosTime);
    entry->crc = member.crc32;
    entry->storedSize = static_cast<Tcl_WideInt>(member.compressedSize);
    entry->uncompressedSize = static_cast<Tcl_WideInt>(member.uncompressedSize);
    return true;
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

    // The whole directory is read and checked, and its entries made, before anything is
    // added, so a bad record leaves no trace. It is read a window at a time and each
    // record becomes its compact entry at once: nothing else per member is held.
    StagedEntries staged;
    bool valid = true;
    {
        const NameDecoder decoder;
        DosTimeConverter times;
        std::string scratch;
        CentralDirectoryWalk walk;
        if (end.entries <= std::numeric_limits<std::size_t>::max() / sizeof(VfsEntry*) &&
            end.entries <= end.directorySize / kCentralHeaderSize) {
            staged.Reserve(static_cast<std::size_t>(end.entries));
        }
        valid = WalkCentralDirectory(source, end, walk, [&](const ZipMember& member, std::string_view name) {
            return StageRecord(staged, member, name, decoder, scratch, times);
        });
        if (valid) {
            // An archive moved as a whole (bytes put in front): its offsets move with it.
            // Every record's offset must fit, those of skipped names too.
            const auto shift = static_cast<std::uint64_t>(OffsetShift(source, end, walk));
            valid = walk.count == 0 || FitsWide(walk.highestOffset + shift);
            for (VfsEntry* entry : staged.entries()) {
                entry->offset = static_cast<Tcl_WideInt>(static_cast<std::uint64_t>(entry->offset) + shift);
            }
        }
    }
    if (!valid) {
        SetResult(interp, kBadCentralRecord);
        return TCL_ERROR;
    }
    chan.close();

    auto* mount = new ZipMount;
    mount->archivePath = archiveKey;
    mount->mountPoint = pointKey;
    mount->hostPath = VfsAbsoluteHostPath(interp, Tcl_GetString(archive));
    {
        // Readers see the archive once it is whole.
        const auto lock = tables.WriteLock();
        tables.AddMount(key, mount);
        tables.AddMountPoint(mount);
        staged.AddTo(tables, mount);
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
