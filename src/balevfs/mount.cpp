// Balevfs_Mount and Balevfs_Unmount: reading a bale archive's records into the file table.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "balevfs/balevfs.h"
#include "balevfs/records.h"
#include "balevfs/state.h"
#include "vfs/member_channel.h"
#include "vfs/mount_commands.h"
#include "vfs/path.h"

namespace balevfs {

namespace {

using Record = std::array<unsigned char, bale::kRecordSize>;

bool ReadRecordAt(Tcl_Channel chan, Tcl_WideInt position, Record& record) {
    if (position < 0 || Tcl_Seek(chan, position, SEEK_SET) < 0) return false;
    return Tcl_Read(chan, reinterpret_cast<char*>(record.data()), bale::kRecordSize) ==
           static_cast<int>(bale::kRecordSize);
}

// The end record: the last 256 bytes when they carry the tag, else the lowest "BALE02"
// marker in the last 16384 bytes.
std::optional<bale::EndRecord> FindEndRecord(Tcl_Channel chan) {
    const Tcl_WideInt size = Tcl_Seek(chan, 0, SEEK_END);
    if (size < static_cast<Tcl_WideInt>(bale::kRecordSize)) return std::nullopt;
    Record record;
    if (!ReadRecordAt(chan, size - static_cast<Tcl_WideInt>(bale::kRecordSize), record)) return std::nullopt;
    if (auto end = bale::ParseEndRecord(record)) return end;
    if (size < static_cast<Tcl_WideInt>(bale::kMarkerWindow)) return std::nullopt;
    std::vector<unsigned char> window(bale::kMarkerWindow);
    if (Tcl_Seek(chan, size - static_cast<Tcl_WideInt>(window.size()), SEEK_SET) < 0) return std::nullopt;
    if (Tcl_Read(chan, reinterpret_cast<char*>(window.data()), static_cast<int>(window.size())) !=
        static_cast<int>(window.size())) {
        return std::nullopt;
    }
    const auto at = bale::FindEndMarker(window);
    if (!at) return std::nullopt;
    return bale::ParseEndRecord(bale::Bytes(window).subspan(*at, bale::kRecordSize));
}

void SetResult(Tcl_Interp* interp, const char* text) {
    if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
}

// Appends a record to the info array's "headers"; at "boot.tcl" stops recording and sets
// "offset". Failures to set the variables are ignored.
void RecordHeader(Tcl_Interp* interp, Tcl_Obj* infoArray, const Record& record,
                  const bale::MemberRecord& member, Tcl_WideInt dataOffset, bool& recording) {
    if (!interp || !infoArray || !recording) return;
    quenlet::ObjRef headers(Tcl_NewStringObj("headers", -1));
    Tcl_ObjSetVar2(interp, infoArray, headers.get(), Tcl_NewByteArrayObj(record.data(), bale::kRecordSize),
                   TCL_APPEND_VALUE);
    if (member.name == "boot.tcl") {
        recording = false;
        quenlet::ObjRef offset(Tcl_NewStringObj("offset", -1));
        Tcl_ObjSetVar2(interp, infoArray, offset.get(), Tcl_NewWideIntObj(dataOffset + member.storedSize), 0);
    }
}

// Walks member records from the channel's position until the end record (TCL_OK), a bad
// record (TCL_ERROR) or "splash.tcl" (BALEVFS_SPLASH_STOP).
int WalkRecords(Tcl_Interp* interp, Tcl_Channel chan, BaleMount* mount, Tcl_Obj* infoArray) {
    VfsTables& tables = *State().tables;
    bool recording = infoArray != nullptr;
    Record record;
    for (;;) {
        if (Tcl_Read(chan, reinterpret_cast<char*>(record.data()), bale::kRecordSize) !=
            static_cast<int>(bale::kRecordSize)) {
            return TCL_ERROR;
        }
        if (bale::IsEndRecord(record)) return TCL_OK;
        const auto member = bale::ParseMemberRecord(record);
        if (!member || member->storedSize < 0 || member->uncompressedSize < 0 || member->dataOffset < 0) {
            return TCL_ERROR;
        }
        Tcl_WideInt dataOffset = member->dataOffset;
        if (!mount->directoryLayout) {
            dataOffset = Tcl_Tell(chan);
            if (dataOffset < 0 || Tcl_Seek(chan, member->storedSize, SEEK_CUR) < 0) return TCL_ERROR;
        }
        const std::vector<std::string> components = VfsMemberComponents(member->name);
        if (!components.empty()) {
            const auto lock = tables.WriteLock();
            VfsEntry* entry = tables.AddMember(mount, components);
            entry->isDirectory = false;
            entry->method = member->method;
            entry->encrypted = member->encrypted;
            entry->time = member->time;
            entry->uncompressedSize = member->uncompressedSize;
            entry->storedSize = member->storedSize;
            entry->offset = dataOffset;
            VfsTables::SetMount(entry, mount);
        }
        RecordHeader(interp, infoArray, record, *member, dataOffset, recording);
        if (member->name == "splash.tcl") {
            mount->resumePosition = Tcl_Tell(chan);
            return BALEVFS_SPLASH_STOP;
        }
    }
}

// Removes a mount whose walk failed. Its first pass may have stopped after "splash.tcl"
// with members already in use, so Tcl is told that paths must be looked up afresh;
// otherwise path values would keep the removed entries and report them as stale.
void Abandon(VfsTables& tables, BaleMount* mount) {
    {
        const auto lock = tables.WriteLock();
        tables.RemoveMount(mount);
    }
    Tcl_FSMountsChanged(Filesystem());
}

}  // namespace

}  // namespace balevfs

using namespace balevfs;

extern "C" int Balevfs_Mount(Tcl_Interp* interp, const char* archive, const char* mountPoint,
                             Tcl_Obj* infoArray) {
    if (!State().initialised.load(std::memory_order_acquire) && Balevfs_Init(interp) != TCL_OK) {
        SetResult(interp, "failed to initialize balevfs");
        return TCL_ERROR;
    }
    if (!archive) return VfsListArchives(interp, *State().tables);
    if (!mountPoint) return VfsFindMountPoint(interp, *State().tables, archive, "archive not mounted by balevfs");

    quenlet::ChannelOwner chan = VfsOpenHostFile(interp, archive);
    if (!chan) return TCL_ERROR;

    VfsTables& tables = *State().tables;
    const std::string archiveKey = VfsCanonicalPath(archive);
    const std::string pointKey = VfsCanonicalPath(mountPoint);
    const std::string key = archiveKey + ":" + pointKey;

    // One mount or unmount of this format at a time, across threads: a stopped mount's
    // record (complete, resume position) belongs to the operation that continues it.
    const auto operation = tables.MountOperation();
    BaleMount* mount = nullptr;
    {
        const auto lock = tables.ReadLock();
        mount = static_cast<BaleMount*>(tables.FindMount(key));
    }
    if (mount && mount->complete) {
        SetResult(interp, mountPoint);
        return TCL_OK;
    }
    if (mount) {
        if (Tcl_Seek(chan.get(), mount->resumePosition, SEEK_SET) < 0) {
            Abandon(tables, mount);
            SetResult(interp, "bad central file record");
            return TCL_ERROR;
        }
    } else {
        const auto end = FindEndRecord(chan.get());
        if (!end) {
            SetResult(interp, "bad end of central directory record");
            return TCL_ERROR;
        }
        mount = new BaleMount;
        mount->version[0] = end->version[0];
        mount->version[1] = end->version[1];
        mount->directoryLayout = end->directoryLayout;
        mount->archivePath = archiveKey;
        mount->mountPoint = pointKey;
        mount->hostPath = VfsAbsoluteHostPath(interp, archive);
        {
            const auto lock = tables.WriteLock();
            tables.AddMount(key, mount);
            tables.AddMountPoint(mount);
        }

        // The walk starts at the first record when the end record points at one, else at 0.
        Record first;
        const bool pointsAtRecord =
            ReadRecordAt(chan.get(), end->firstRecordOffset, first) && bale::IsMemberRecord(first);
        if (Tcl_Seek(chan.get(), pointsAtRecord ? end->firstRecordOffset : 0, SEEK_SET) < 0) {
            const auto lock = tables.WriteLock();
            tables.RemoveMount(mount);
            SetResult(interp, "bad central file record");
            return TCL_ERROR;
        }
    }

    const int rc = WalkRecords(interp, chan.get(), mount, infoArray);
    if (rc == BALEVFS_SPLASH_STOP) return rc;
    if (rc != TCL_OK) {
        Abandon(tables, mount);
        SetResult(interp, "bad central file record");
        return TCL_ERROR;
    }
    mount->complete = true;
    SetResult(interp, mountPoint);
    Tcl_FSMountsChanged(Filesystem());
    return TCL_OK;
}

extern "C" int Balevfs_Unmount(Tcl_Interp* interp, const char* mountPoint) {
    if (!State().initialised.load(std::memory_order_acquire)) {
        if (interp) Tcl_AppendResult(interp, mountPoint, " is not a balevfs mount", nullptr);
        return TCL_ERROR;
    }
    if (VfsUnmount(*State().tables, Filesystem(), mountPoint)) return TCL_OK;
    if (interp) Tcl_AppendResult(interp, mountPoint, " is not a balevfs mount", nullptr);
    return TCL_ERROR;
}
