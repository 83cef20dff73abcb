// stowage::tar::addfile: writes a ustar header block and, for a regular file, its
// bytes filled with zeros to a multiple of 512, underneath the archive channel.
#include "stowage/tar_addfile.h"

#include <optional>
#include <string>

#include "stowage/addfile_args.h"
#include "stowage/archive_io.h"
#include "stowage/block_buffer.h"
#include "stowage/member_name.h"
#include "stowage/tar_header.h"

namespace quenlet {

namespace {

constexpr int kTarBufferSize = 32768;

// File-type bits of a status mode, as the tar header knows them.
struct TypeBits {
    unsigned bits;
    TarType type;
};
constexpr unsigned kTypeMask = 0xF000;
constexpr TypeBits kTypes[] = {
    {0x8000, TarType::Regular},      {0x4000, TarType::Directory},
    {0xA000, TarType::SymbolicLink}, {0x1000, TarType::Special},  // FIFO
    {0x2000, TarType::Special},                                   // character device
    {0x3000, TarType::Special},
};

std::optional<TarType> TypeOfMode(unsigned mode) {
    for (const TypeBits& t : kTypes) {
        if ((mode & kTypeMask) == t.bits) return t.type;
    }
    return std::nullopt;
}

int Fail(Tcl_Interp* interp, const char* message) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(message, -1));
    return TCL_ERROR;
}

struct TarMember {
    StowageAddfileRequest request;
    TarType type = TarType::Regular;
    TarBlock header{};
    StowageArchive archive;
    StowageInput input;
    StowageBlock block;
};

// A symbolic link is stored as a link, not as the file it points to: its own
// mode replaces the one of the status that followed it. Owners and time keep
// their defaults from the file it points to.
void UseLinkMode(StowageAddfileRequest& r) {
    Tcl_StatBuf linkStatus;
    if (Tcl_FSLstat(r.fileName, &linkStatus) != 0 || (linkStatus.st_mode & kTypeMask) != 0xA000) return;
    r.status.st_mode = linkStatus.st_mode;
}

// Reads a link's target. Fails with an empty result when it cannot be read.
int ReadLinkTarget(Tcl_Interp* interp, Tcl_Obj* fileName, std::string& target) {
    Tcl_Obj* link = Tcl_FSLink(fileName, nullptr, 0);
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
    TarHeaderStatus status = StartTarHeader(fields, m.header);
    if (status != TarHeaderStatus::Ok) return Fail(interp, TarHeaderMessage(status));

    const std::optional<TarType> type = TypeOfMode(static_cast<unsigned>(r.status.st_mode));
    if (!type) return Fail(interp, "bad file type");
    m.type = *type;
    std::string linkTarget;
    if (m.type == TarType::SymbolicLink && ReadLinkTarget(interp, r.fileName, linkTarget) != TCL_OK) {
        return TCL_ERROR;
    }
    status = FinishTarHeader(m.header, m.type, r.size(), linkTarget);
    if (status != TarHeaderStatus::Ok) return Fail(interp, TarHeaderMessage(status));

    // Tar needs no position, so pipes work too; where the channel can seek, a
    // member that fails half-way is taken back.
    const bool seekable = Tcl_Tell(r.archive) >= 0;
    if (m.archive.begin(interp, r.archive, seekable) != TCL_OK) return TCL_ERROR;
    if (m.type != TarType::Regular) return TCL_OK;
    if (m.block.allocate(interp, r.bufferSize) != TCL_OK) return TCL_ERROR;
    // Opened before the header is written, so that a file that cannot be read
    // leaves no trace in the archive.
    return m.input.open(interp, r.fileName, r.size(), r.virtualInput);
}

// Copies the file's bytes and fills the last block with zeros.
int CopyData(Tcl_Interp* interp, TarMember& m) {
    Tcl_WideInt copied = 0;
    for (;;) {
        const long got = m.input.read(interp, m.block.data(), m.block.size());
        if (got < 0) return TCL_ERROR;
        if (got == 0) break;
        if (m.archive.write(interp, m.block.data(), static_cast<std::size_t>(got)) != TCL_OK)
            return TCL_ERROR;
        copied += got;
    }
    if (m.input.close(interp) != TCL_OK) return TCL_ERROR;
    static const unsigned char zeros[kTarBlockSize] = {};
    const auto fill = static_cast<std::size_t>((kTarBlockSize - copied % kTarBlockSize) % kTarBlockSize);
    return m.archive.write(interp, zeros, fill);
}

}  // namespace

int TarAddfileCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TarMember m;
    if (PrepareMember(interp, objc, objv, m) != TCL_OK) return TCL_ERROR;
    if (m.archive.write(interp, reinterpret_cast<const unsigned char*>(m.header.data()), m.header.size()) !=
            TCL_OK ||
        (m.type == TarType::Regular && CopyData(interp, m) != TCL_OK)) {
        // Puts the position back where the member started (on channels that can seek).
        m.archive.rewind();
        return TCL_ERROR;
    }
    if (m.type == TarType::Regular) {
        Tcl_SetObjResult(interp,
                         Tcl_NewWideIntObj(m.archive.written() - static_cast<Tcl_WideInt>(kTarBlockSize)));
    } else {
        Tcl_ResetResult(interp);
    }
    return TCL_OK;
}

}  // namespace quenlet
