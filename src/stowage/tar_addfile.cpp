// stowage::tar::addfile: writes a ustar header block and, for a regular file, its
// bytes filled with zeros to a multiple of 512, underneath the archive channel.
#include "stowage/tar_addfile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "stowage/addfile_args.h"
#include "stowage/archive_io.h"
#include "stowage/block_buffer.h"
#include "stowage/fail.h"
#include "stowage/member_name.h"
#include "stowage/os_handle.h"
#include "stowage/tar_header.h"

namespace quenlet::stowage {

namespace {

constexpr int kTarBufferSize = 32768;

// File-type bits of a status mode, as the tar header knows them.
struct TypeBits {
    unsigned bits;
    TarType type;
};
constexpr unsigned kTypeMask = 0xF000;
constexpr TypeBits kTypes[] = {
    {0x8000, TarType::Regular},         {0x4000, TarType::Directory},   {0xA000, TarType::SymbolicLink},
    {0x1000, TarType::Fifo},            {0x2000, TarType::CharacterDevice},
    {0x6000, TarType::BlockDevice},     {0x3000, TarType::Special},
};

std::optional<TarType> TypeOfMode(unsigned mode) {
    for (const TypeBits& t : kTypes) {
        if ((mode & kTypeMask) == t.bits) return t.type;
    }
    return std::nullopt;
}

struct TarMember {
    StowageAddfileRequest request;
    TarType type = TarType::Regular;
    TarHeaders headers;
    StowageArchive archive;
    StowageInput input;
    StowageBlock block;
};

// A symbolic link is stored as a link, not as the file it points to: its own
// mode replaces the one of the status that followed it. Owners and time keep
// their defaults from the file it points to.
void UseLinkMode(StowageAddfileRequest& r) {
    if (r.linkMode) r.status.st_mode = *r.linkMode;
}

// Reads a link's target: of a native file from the system (in Tcl's form, converted from the
// system encoding as Tcl converts it), else through the file system Tcl finds for the path. Fails
// with an empty result when it cannot be read.
int ReadLinkTarget(Tcl_Interp* interp, const StowageAddfileRequest& r, std::string& target) {
    if (!r.nativePath.empty()) {
        std::string external;
        if (!platform::ReadLink(r.nativePath.c_str(), external)) {
            Tcl_ResetResult(interp);
            return TCL_ERROR;
        }
        DString utf;
        Tcl_ExternalToUtfDString(nullptr, external.data(), static_cast<int>(external.size()), utf.get());
        target.assign(utf.value(), static_cast<std::size_t>(utf.length()));
        return TCL_OK;
    }
    Tcl_Obj* link = Tcl_FSLink(r.fileName, nullptr, 0);
    if (link == nullptr) {
        Tcl_ResetResult(interp);
        return TCL_ERROR;
    }
    ObjRef hold(link);
    Tcl_DecrRefCount(link);  // the reference that Tcl_FSLink handed over now lives in `hold`
    int length = 0;
    const char* text = Tcl_GetStringFromObj(link, &length);
    target.assign(text, static_cast<std::size_t>(length));
    return TCL_OK;
}

// Builds the header; nothing is written before it is complete.
int PrepareMember(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], TarMember& m) {
    StowageAddfileRequest& r = m.request;
    if (StowagePrepareAddfile(interp, objc, objv, kStowageTarOptions, kTarBufferSize, r) != TCL_OK) {
        return TCL_ERROR;
    }
    UseLinkMode(r);

    int givenLength = 0;
    const char* given = Tcl_GetStringFromObj(r.storedName(), &givenLength);
    const TarCommonFields fields{
        .name = StowageNormaliseName(std::string_view(given, static_cast<std::size_t>(givenLength))),
        .givenLength = static_cast<std::size_t>(givenLength),
        .mode = r.permissions ? (*r.permissions & 0xFFFF) : static_cast<std::int64_t>(r.status.st_mode),
        .uid = r.uid,
        .gid = r.gid,
        .mtime = r.mtime,
        .uname = r.uname ? std::string_view(*r.uname) : std::string_view("root"),
        .gname = r.gname ? std::string_view(*r.gname) : std::string_view("root"),
    };
    const std::optional<TarType> type = TypeOfMode(static_cast<unsigned>(r.status.st_mode));
    if (!type) return StowageFail(interp, "bad file type");
    m.type = *type;
    std::string linkTarget;
    if (m.type == TarType::SymbolicLink && ReadLinkTarget(interp, r, linkTarget) != TCL_OK) {
        return TCL_ERROR;
    }
    TarDevice device;
    if (m.type == TarType::CharacterDevice || m.type == TarType::BlockDevice) {
        const platform::DeviceNumbers numbers = platform::DeviceNumbersOf(r.status);
        device = {numbers.major, numbers.minor};
    }
    const TarHeaderStatus status = BuildTarHeaders(fields, m.type, r.size(), linkTarget, device, m.headers);
    if (status != TarHeaderStatus::Ok) return StowageFail(interp, TarHeaderMessage(status));

    // Tar needs no position, so pipes work too; where the channel can seek, a
    // member that fails half-way is taken back.
    if (m.archive.begin(interp, r.archive, StowagePosition::IfSeekable) != TCL_OK) return TCL_ERROR;
    if (m.type != TarType::Regular) return TCL_OK;
    // Room for the header in front of a block of data and for the fill behind it.
    const int room = static_cast<int>(2 * kTarBlockSize);
    if (m.block.allocate(interp, std::min(r.bufferSize, INT_MAX - room) + room) != TCL_OK) return TCL_ERROR;
    // Opened before the header is written, so that a file that cannot be read
    // leaves no trace in the archive.
    return m.input.open(interp, r.fileName, r.size(), r.virtualInput, r.nativePath);
}

// Writes the header and the file's bytes, filled with zeros to a multiple of
// 512. The header travels with the first block of data and the fill with the
// last, so that a small file costs one write; files larger than a block are
// copied whole after the header, inside the kernel where the system allows.
int WriteRegular(Tcl_Interp* interp, TarMember& m) {
    unsigned char* buffer = m.block.data();
    const std::size_t chunk = m.block.size() - 2 * kTarBlockSize;
    std::memcpy(buffer, m.headers.header.data(), kTarBlockSize);
    std::size_t pending = kTarBlockSize;
    Tcl_WideInt remaining = m.request.size();
    const auto fill =
        (kTarBlockSize - static_cast<std::size_t>(m.request.size() % kTarBlockSize)) % kTarBlockSize;
    if (remaining > static_cast<Tcl_WideInt>(chunk)) {
        static const unsigned char zeros[kTarBlockSize] = {};
        if (m.archive.write(interp, buffer, pending) != TCL_OK ||
            m.input.copyTo(interp, m.archive, buffer, m.block.size()) != TCL_OK ||
            m.input.close(interp) != TCL_OK) {
            return TCL_ERROR;
        }
        return m.archive.write(interp, zeros, fill);
    }
    for (;;) {
        if (remaining == 0) {
            // The header promises this size: one more byte means the file grew (an error).
            unsigned char probe = 0;
            if (m.input.read(interp, &probe, 1) != 0 || m.input.close(interp) != TCL_OK) return TCL_ERROR;
            std::memset(buffer + pending, 0, fill);
            return m.archive.write(interp, buffer, pending + fill);
        }
        // Short reads can fill the block before the file ends; keep room for the fill.
        if (pending + chunk > m.block.size() - kTarBlockSize) {
            if (m.archive.write(interp, buffer, pending) != TCL_OK) return TCL_ERROR;
            pending = 0;
        }
        // Asks for one byte past the promised end where the block has room for it: a read that
        // stops short of it has met the end of the file, and no separate read has to look for it.
        const auto want = static_cast<std::size_t>(
            remaining < static_cast<Tcl_WideInt>(chunk) ? remaining + 1 : static_cast<Tcl_WideInt>(chunk));
        const long got = m.input.read(interp, buffer + pending, want);
        if (got < 0) return TCL_ERROR;
        if (got == 0) {
            // Fewer bytes than the header says: closing reports the file that shrank.
            m.input.close(interp);
            return TCL_ERROR;
        }
        remaining -= got;
        pending += static_cast<std::size_t>(got);
        if (remaining == 0 && static_cast<std::size_t>(got) < want) {
            if (m.input.close(interp) != TCL_OK) return TCL_ERROR;
            std::memset(buffer + pending, 0, fill);
            return m.archive.write(interp, buffer, pending + fill);
        }
    }
}

}  // namespace

int TarAddfileCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TarMember m;
    if (PrepareMember(interp, objc, objv, m) != TCL_OK) return TCL_ERROR;
    const std::vector<std::byte>& pax = m.headers.pax;
    int rc = m.archive.write(interp, reinterpret_cast<const unsigned char*>(pax.data()), pax.size());
    if (rc == TCL_OK) {
        rc = m.type == TarType::Regular
                 ? WriteRegular(interp, m)
                 : m.archive.write(interp, reinterpret_cast<const unsigned char*>(m.headers.header.data()),
                                   m.headers.header.size());
    }
    if (rc != TCL_OK) {
        // Puts the position back where the member started (on channels that can seek).
        m.archive.rewind();
        return TCL_ERROR;
    }
    if (m.type == TarType::Regular) {
        Tcl_SetObjResult(interp,
                         Tcl_NewWideIntObj(m.archive.written() -
                                           static_cast<Tcl_WideInt>(kTarBlockSize + pax.size())));
    } else {
        Tcl_ResetResult(interp);
    }
    return TCL_OK;
}

}  // namespace quenlet::stowage
