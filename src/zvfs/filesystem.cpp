// The "zvfs" file system: attributes and member channels of ZIP entries.
#include <limits>

#include "vfs/member_channel.h"
#include "zvfs/channel_source.h"
#include "zvfs/state.h"
#include "zvfs/zip_member.h"

namespace quenlet::zvfs {

namespace {

VfsTables& Tables() {
    return *State().tables;
}

const char* const kAttributeNames[] = {"-archive", "-compressedsize",   "-crc", "-mount",
                                       "-offset",  "-uncompressedsize", nullptr};

// Numbers are shown as the archive's 32-bit fields read as signed integers (a CRC with
// its top bit set is negative). Sizes and offsets that only ZIP64 fields can hold do not
// fit that form and are shown in full.
Tcl_Obj* Signed32(Tcl_WideInt value) {
    if (value >= 0 && value <= 0xFFFFFFFF) return Tcl_NewIntObj(static_cast<std::int32_t>(value));
    return Tcl_NewWideIntObj(value);
}

int GetAttribute(int index, const VfsEntry& entry, Tcl_Obj** result) {
    switch (index) {
        case 0:
            *result = Tcl_NewStringObj(entry.mount->archivePath.data(), static_cast<int>(entry.mount->archivePath.size()));
            return TCL_OK;
        case 1:
            *result = Signed32(entry.storedSize);
            return TCL_OK;
        case 2:
            *result = Tcl_NewIntObj(static_cast<std::int32_t>(entry.crc));
            return TCL_OK;
        case 3:
            *result = Tcl_NewStringObj(entry.mount->mountPoint.data(), static_cast<int>(entry.mount->mountPoint.size()));
            return TCL_OK;
        case 4:
            *result = Signed32(entry.offset);
            return TCL_OK;
        case 5:
            *result = Signed32(entry.uncompressedSize);
            return TCL_OK;
        default:
            return TCL_ERROR;
    }
}

// Opens the archive again, reads the member's local header and hands the data to a
// member channel. Method 0 is stored; every other method is fed to the inflater.
Tcl_Channel OpenMember(Tcl_Interp* interp, VfsEntry& entry) {
    quenlet::ChannelOwner host = VfsOpenHostFile(interp, entry.mount->hostPath);
    if (!host) return nullptr;
    ChannelSource source(host.get());
    const auto data = LocateMemberData(source, static_cast<std::uint64_t>(entry.offset),
                                       static_cast<std::uint64_t>(entry.storedSize),
                                       static_cast<std::uint64_t>(entry.uncompressedSize));
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<Tcl_WideInt>::max());
    if (!data || data->dataStart > kMax || data->compressedSize > kMax || data->uncompressedSize > kMax) {
        if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj("bad central file record", -1));
        return nullptr;
    }
    VfsMemberParams params = VfsMemberParamsFor(kZipFormat, entry);
    params.method = data->method == 0 ? VfsMethod::Stored : VfsMethod::Deflate;
    params.storedSize = static_cast<Tcl_WideInt>(data->compressedSize);
    params.uncompressedSize = static_cast<Tcl_WideInt>(data->uncompressedSize);
    return VfsCreateMemberChannel(std::move(host), static_cast<Tcl_WideInt>(data->dataStart),
                                  std::move(params));
}

}  // namespace

constinit const VfsFormat kZipFormat = {"zvfs",       "zip",      Tables, kAttributeNames,
                                        GetAttribute, OpenMember, nullptr, true};

const Tcl_Filesystem* Filesystem() {
    return VfsFilesystem<kZipFormat>::Record();
}

ZipState& State() {
    static ZipState* state = new ZipState;
    return *state;
}

}  // namespace quenlet::zvfs
