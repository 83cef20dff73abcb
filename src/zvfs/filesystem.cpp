// The "zvfs" file system: attributes and member channels of ZIP entries.
#include <cerrno>
#include <limits>
#include <string>

#include "vfs/member_channel.h"
#include "zvfs/channel_source.h"
#include "zvfs/state.h"
#include "zvfs/zip_member.h"
#include "formats/zip/records.h"

namespace quenlet::zvfs {

using namespace vfs;

namespace {

VfsTables& Tables() {
    return *State().tables;
}

// The CRC is shown as the archive's 32-bit field read as a signed integer (a CRC with its
// top bit set is negative); sizes and offsets are shown in full.
Tcl_Obj* CrcAttribute(const VfsEntry& entry) {
    return Tcl_NewIntObj(static_cast<std::int32_t>(entry.crc));
}

constexpr VfsAttribute kAttributes[] = {
    {"-archive", VfsArchiveAttribute},
    {"-compressedsize", VfsStoredSizeAttribute},
    {"-crc", CrcAttribute},
    {"-mount", VfsMountAttribute},
    {"-offset", VfsOffsetAttribute},
    {"-uncompressedsize", VfsUncompressedSizeAttribute},
    {nullptr, nullptr},
};

// Refuses to open a member the reader cannot decode, with the reason.
Tcl_Channel Refuse(Tcl_Interp* interp, Tcl_Obj* path, const std::string& reason) {
    Tcl_SetErrno(ENOTSUP);
    if (interp) {
        Tcl_SetObjResult(interp,
                         Tcl_ObjPrintf("cannot open \"%s\": %s", Tcl_GetString(path), reason.c_str()));
    }
    return nullptr;
}

// Opens the archive again, reads the member's local header and hands the data to a
// member channel. Only stored and deflated members that are not encrypted can be read;
// the others are refused here, before anything is read.
Tcl_Channel OpenMember(Tcl_Interp* interp, Tcl_Obj* path, VfsEntry& entry) {
    constexpr const char* kEncrypted = "encrypted ZIP member, not supported";
    if (entry.encrypted) return Refuse(interp, path, kEncrypted);
    if (entry.method != kMethodStored && entry.method != kMethodDeflate) {
        return Refuse(interp, path, "unsupported compression method " + std::to_string(entry.method));
    }
    quenlet::ChannelOwner host = VfsOpenHostFile(interp, entry.mount->hostPath);
    if (!host) return nullptr;
    ChannelSource source(host.get());
    // The central directory's method and sizes (in the entry) govern.
    const auto data = LocateMemberData(source, static_cast<std::uint64_t>(entry.offset));
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<Tcl_WideInt>::max());
    if (!data || data->dataStart > kMax) {
        if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj(kBadCentralRecord, -1));
        return nullptr;
    }
    if (data->localFlags & kFlagEncrypted) return Refuse(interp, path, kEncrypted);
    VfsMemberParams params = VfsMemberParamsFor(kZipFormat, entry);
    params.method = entry.method == kMethodStored ? VfsMethod::Stored : VfsMethod::Deflate;
    return VfsCreateMemberChannel(std::move(host), static_cast<Tcl_WideInt>(data->dataStart),
                                  std::move(params));
}

}  // namespace

constinit const VfsFormat kZipFormat = {"zvfs", "zip", Tables, kAttributes, OpenMember, nullptr, true};

const Tcl_Filesystem* Filesystem() {
    return VfsFilesystem<kZipFormat>::Record();
}

ZipState& State() {
    static ZipState* state = new ZipState;
    return *state;
}

}  // namespace quenlet::zvfs
