// Balevfs_Mount and Balevfs_Unmount: reading a bale archive's records into the file table.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "balevfs/balevfs.h"
#include "balevfs/state.h"
#include "formats/bale/records.h"
#include "formats/pe/certificate_table.h"
#include "vfs/member_channel.h"
#include "vfs/mount_commands.h"
#include "vfs/path.h"

namespace quenlet::balevfs {

using namespace vfs;

namespace {

namespace bale = quenlet::bale;
namespace pe = quenlet::pe;
using bale::Record;

// Reads `out.size()` bytes at `position`; false when the file has not that many there.
bool ReadAt(Tcl_Channel chan, Tcl_WideInt position, std::span<unsigned char> out) {
    if (position < 0 || Tcl_Seek(chan, position, SEEK_SET) < 0) return false;
    return Tcl_Read(chan, reinterpret_cast<char*>(out.data()), static_cast<int>(out.size())) ==
           static_cast<int>(out.size());
}

// The end record of an archive that ends at `end`: the 256 bytes in front of `end` (or of up
// to `maxPadding` NUL bytes in front of it) when they carry the tag, else the lowest
// "BALE02" marker in the 16384 bytes in front of `end`.
std::optional<bale::EndRecord> FindEndRecordBefore(Tcl_Channel chan, Tcl_WideInt end, std::size_t maxPadding) {
    const auto tailSize = std::min<Tcl_WideInt>(end, static_cast<Tcl_WideInt>(bale::kRecordSize + maxPadding));
    if (tailSize < static_cast<Tcl_WideInt>(bale::kRecordSize)) return std::nullopt;
    std::vector<unsigned char> tail(static_cast<std::size_t>(tailSize));
    if (!ReadAt(chan, end - tailSize, tail)) return std::nullopt;
    if (const auto at = bale::FindPaddedEndRecord(tail, maxPadding)) {
        return bale::ParseEndRecord(bale::Bytes(tail).subspan(*at, bale::kRecordSize));
    }
    if (end < static_cast<Tcl_WideInt>(bale::kMarkerWindow)) return std::nullopt;
    std::vector<unsigned char> window(bale::kMarkerWindow);
    if (!ReadAt(chan, end - static_cast<Tcl_WideInt>(window.size()), window)) return std::nullopt;
    const auto at = bale::FindEndMarker(window);
    if (!at) return std::nullopt;
    return bale::ParseEndRecord(bale::Bytes(window).subspan(*at, bale::kRecordSize));
}

// The end record. A signed PE program carries its certificate table after the archive, the
// bytes in front of the table padded with NULs to a multiple of 8: the archive then ends in
// front of the table and its padding. Any other file ends with the archive, or with bytes
// after a directory-layout archive.
std::optional<bale::EndRecord> FindEndRecord(Tcl_Channel chan) {
    const Tcl_WideInt size = Tcl_Seek(chan, 0, SEEK_END);
    if (size < 0) return std::nullopt;
    const pe::ReadAt read = [chan](std::uint64_t offset, std::span<unsigned char> out) {
        return ReadAt(chan, static_cast<Tcl_WideInt>(offset), out);
    };
    if (const auto table = pe::FindTrailingCertificateTable(read, static_cast<std::uint64_t>(size))) {
        return FindEndRecordBefore(chan, static_cast<Tcl_WideInt>(table->offset), pe::kCertificateAlignment - 1);
    }
    return FindEndRecordBefore(chan, size, 0);
}

void SetResult(Tcl_Interp* interp, const char* text) {
    if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
}

// The records of one mount pass, read and checked but not yet in the tables: each member
// already as its entry (staged), freed with the pass unless handed to the tables.
struct Pass {
    Pass() = default;
    ~Pass() {
        for (VfsEntry* entry : members) {
            if (entry) VfsTables::DiscardStaged(entry);
        }
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    std::vector<VfsEntry*> members;      // null for a name that names the mount point
    std::string headers;                 // raw records for the info array's "headers"
    std::optional<Tcl_WideInt> coreEnd;  // its "offset": where "boot.tcl"'s stored bytes end
    Tcl_WideInt resumePosition = 0;      // after "splash.tcl", when the pass stopped there
};

// Reads member records from the channel's position up to the end record (TCL_OK) or up to
// and including "splash.tcl" (BALEVFS_SPLASH_STOP). A bad or short record gives TCL_ERROR.
// The tables are not touched, so a pass that fails anywhere leaves no trace in them. With
// `recordHeaders`, the raw records up to and including "boot.tcl" are kept for the info array.
int ReadPass(Tcl_Channel chan, bool directoryLayout, bool recordHeaders, Pass& pass) {
    Record record;
    for (;;) {
        if (Tcl_Read(chan, reinterpret_cast<char*>(record.data()), bale::kRecordSize) !=
            static_cast<int>(bale::kRecordSize)) {
            return TCL_ERROR;
        }
        if (bale::IsEndRecord(record)) return TCL_OK;
        auto member = bale::ParseMemberRecord(record);
        if (!member || member->storedSize < 0 || member->uncompressedSize < 0 || member->dataOffset < 0) {
            return TCL_ERROR;
        }
        Tcl_WideInt dataOffset = member->dataOffset;
        if (!directoryLayout) {
            dataOffset = Tcl_Tell(chan);
            if (dataOffset < 0 || Tcl_Seek(chan, member->storedSize, SEEK_CUR) < 0) return TCL_ERROR;
        }
        if (recordHeaders) {
            pass.headers.append(reinterpret_cast<const char*>(record.data()), record.size());
            if (member->name == "boot.tcl") {
                recordHeaders = false;
                pass.coreEnd = dataOffset + member->storedSize;
            }
        }
        const bool splash = member->name == "splash.tcl";
        VfsEntry* entry = VfsTables::StageMember(member->name);
        if (entry) {
            entry->isDirectory = false;
            entry->method = static_cast<std::uint16_t>(member->method);
            entry->encrypted = member->encrypted;
            entry->time = member->time;
            entry->uncompressedSize = member->uncompressedSize;
            entry->storedSize = member->storedSize;
            entry->offset = dataOffset;
        }
        pass.members.push_back(entry);
        if (splash) {
            pass.resumePosition = Tcl_Tell(chan);
            return BALEVFS_SPLASH_STOP;
        }
    }
}

// Puts the members of a checked pass into the file table, later records replacing earlier
// ones of the same path. The caller holds the write lock.
void AddPass(VfsTables& tables, BaleMount* mount, Pass& pass) {
    tables.ReserveEntries(pass.members.size() + 1);
    for (VfsEntry*& entry : pass.members) {
        if (entry) tables.AddStaged(mount, std::exchange(entry, nullptr));
    }
}

// Appends the pass's records to the info array's "headers" and, once "boot.tcl" was met,
// sets "offset". Called without the tables' lock: variable traces may run. Failures to set
// the variables are ignored.
void ExportHeaders(Tcl_Interp* interp, Tcl_Obj* infoArray, const Pass& pass) {
    if (!interp || !infoArray || pass.headers.empty()) return;
    quenlet::ObjRef headers(Tcl_NewStringObj("headers", -1));
    Tcl_ObjSetVar2(interp, infoArray, headers.get(),
                   Tcl_NewByteArrayObj(reinterpret_cast<const unsigned char*>(pass.headers.data()),
                                       static_cast<int>(pass.headers.size())),
                   TCL_APPEND_VALUE);
    if (pass.coreEnd) {
        quenlet::ObjRef offset(Tcl_NewStringObj("offset", -1));
        Tcl_ObjSetVar2(interp, infoArray, offset.get(), Tcl_NewWideIntObj(*pass.coreEnd), 0);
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

}  // namespace quenlet::balevfs

using namespace quenlet::balevfs;
using namespace quenlet::vfs;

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

    // Where the pass starts: a stopped mount's resume position; for a new mount the first
    // record when the end record points at one, else position 0.
    std::optional<bale::EndRecord> end;
    Tcl_WideInt start = 0;
    if (mount) {
        start = mount->resumePosition;
    } else {
        end = FindEndRecord(chan.get());
        if (!end) {
            SetResult(interp, "bad end of central directory record");
            return TCL_ERROR;
        }
        Record first;
        if (ReadAt(chan.get(), end->firstRecordOffset, first) && bale::IsMemberRecord(first)) {
            start = end->firstRecordOffset;
        }
    }

    // The whole pass is read and checked before any entry is added: a bad record leaves a new
    // mount without trace, even over another archive's members at the same mount point. A
    // continuing pass that fails removes its whole mount.
    Pass pass;
    int rc = Tcl_Seek(chan.get(), start, SEEK_SET) < 0 ? TCL_ERROR : TCL_OK;
    if (rc == TCL_OK) {
        rc = ReadPass(chan.get(), mount ? mount->directoryLayout : end->directoryLayout, infoArray != nullptr,
                      pass);
    }
    if (rc == TCL_ERROR) {
        if (mount) Abandon(tables, mount);
        SetResult(interp, "bad central file record");
        return TCL_ERROR;
    }

    if (!mount) {
        mount = new BaleMount;
        mount->directoryLayout = end->directoryLayout;
        mount->archivePath = archiveKey;
        mount->mountPoint = pointKey;
        mount->hostPath = VfsAbsoluteHostPath(interp, archive);
        const auto lock = tables.WriteLock();
        tables.AddMount(key, mount);
        tables.AddMountPoint(mount);
        AddPass(tables, mount, pass);
    } else {
        const auto lock = tables.WriteLock();
        AddPass(tables, mount, pass);
    }
    // The mount's own state is settled before the info array is set: a variable trace may
    // unmount it.
    if (rc == BALEVFS_SPLASH_STOP) {
        mount->resumePosition = pass.resumePosition;
        ExportHeaders(interp, infoArray, pass);
        return rc;
    }
    mount->complete = true;
    ExportHeaders(interp, infoArray, pass);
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
