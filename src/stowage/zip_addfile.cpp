// stowage::zip::addfile: writes a local header, the name and the raw deflate data
// underneath the archive channel, completes the local header in place, and leaves
// the member's central directory header in the archive info array.
#include "stowage/zip_addfile.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/zip/records.h"
#include "stowage/addfile_args.h"
#include "stowage/archive_io.h"
#include "stowage/block_buffer.h"
#include "stowage/deflate_copy.h"
#include "stowage/deflate_whole.h"
#include "stowage/dos_time.h"
#include "stowage/fail.h"
#include "stowage/info_array.h"

namespace quenlet::stowage {

namespace {

constexpr int kZipBufferSize = 65536;
constexpr Tcl_WideInt kMostNameBytes = static_cast<Tcl_WideInt>(zip::kMax16);

// The raw deflate output that `size` input bytes can reach: zlib falls back to stored blocks
// for data that does not compress, five bytes of block header per block of at least 4 KiB, plus
// a final empty block (zlib's own bound for its default memory level). It only decides whether
// the local header makes room for ZIP64 sizes; a member that still overflows is refused.
std::uint64_t WorstDeflatedSize(std::uint64_t size) {
    return size + (size >> 12) + (size >> 14) + (size >> 25) + 13;
}

struct ZipMember {
    StowageAddfileRequest request;
    std::string name;  // stored name, byte for byte as given
    StowageArchive archive;
    StowageInput input;
    StowageBlock in;
    StowageBlock out;
    StowageWholeDeflate whole;  // for a file compressed in one piece
    bool compressWhole = false;
    zip::MemberFields fields;
    std::uint32_t crc = 0;
};

int TooLarge(Tcl_Interp* interp, const ZipMember& m, const char* what, Tcl_WideInt value, Tcl_WideInt limit) {
    Tcl_SetObjResult(interp,
                     Tcl_ObjPrintf("error adding \"%s\": %s of %s bytes does not fit a ZIP archive (the limit is %s)",
                                   Tcl_GetString(m.request.fileName), what, std::to_string(value).c_str(),
                                   std::to_string(limit).c_str()));
    return TCL_ERROR;
}

// Everything that can be refused is refused here, before a byte reaches the archive.
int PrepareMember(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], ZipMember& m) {
    StowageAddfileRequest& r = m.request;
    if (StowagePrepareAddfile(interp, objc, objv, kStowageArchiveOptions, kZipBufferSize, r) != TCL_OK) {
        return TCL_ERROR;
    }
    if (r.level && (*r.level < 1 || *r.level > 9))
        return StowageFail(interp, "invalid level: must be between 1 and 9");
    if (StowageRequireRegularFile(interp, r.fileName, r.status) != TCL_OK) return TCL_ERROR;

    int nameLength = 0;
    const char* name = Tcl_GetStringFromObj(r.storedName(), &nameLength);
    m.name.assign(name, static_cast<std::size_t>(nameLength));
    if (nameLength > kMostNameBytes) return TooLarge(interp, m, "a name", nameLength, kMostNameBytes);
    if (m.archive.begin(interp, r.archive, StowagePosition::Required) != TCL_OK) return TCL_ERROR;
    if (m.in.allocate(interp, r.bufferSize) != TCL_OK) return TCL_ERROR;
    if (m.out.allocate(interp, r.bufferSize) != TCL_OK) return TCL_ERROR;
    // Without the memory for it a small file streams like a large one.
    m.compressWhole = StowageDeflatesWhole(r.size()) &&
                      m.whole.reserve(static_cast<std::size_t>(r.size()), r.level.value_or(Z_DEFAULT_COMPRESSION));
    // Opened before anything is written, so that a file that cannot be read
    // leaves no trace in the archive.
    return m.input.open(interp, r.fileName, r.size(), r.virtualInput, r.nativePath);
}

// Compresses the input behind the name, checksumming each block as it is read.
int CopyDeflated(Tcl_Interp* interp, ZipMember& m) {
    std::uint32_t crc = 0;
    auto checksum = [&](const unsigned char* data, std::size_t length) {
        crc = libdeflate_crc32(crc, data, length);
    };
    auto write = [&](unsigned char* data, std::size_t length) { return m.archive.write(interp, data, length); };
    int rc = TCL_OK;
    if (m.compressWhole) {
        rc = StowageDeflateWhole(interp, m.whole, m.input, m.in, checksum, write);
    } else {
        DeflateStream stream;
        if (StowageStartDeflate(interp, stream, m.request.level.value_or(Z_DEFAULT_COMPRESSION)) != TCL_OK)
            return TCL_ERROR;
        rc = StowageDeflateCopy(interp, stream, m.input, m.in, m.out, checksum, write);
    }
    m.crc = crc;
    return rc;
}

// Puts the final checksum and compressed size into the local header, written at
// its own offset: the file position stays at the end of the member's data, and an
// archive opened for appending gets the header where it belongs, not at its end.
// A ZIP64 extra field behind the name carries the sizes too, and is rewritten the same way.
int CompleteLocalHeader(Tcl_Interp* interp, ZipMember& m) {
    Tcl_Channel chan = m.archive.channel();
    const zip::LocalHeaderBytes local = zip::BuildLocalHeader(m.fields);
    const std::vector<std::byte> extra = zip::BuildLocalExtra(m.fields);
    const Tcl_WideInt extraAt = m.archive.startPosition() + static_cast<Tcl_WideInt>(local.size() + m.name.size());
    if (StowageWriteArchiveAt(chan, m.archive.startPosition(), reinterpret_cast<const unsigned char*>(local.data()),
                              local.size()) < local.size() ||
        StowageWriteArchiveAt(chan, extraAt, reinterpret_cast<const unsigned char*>(extra.data()), extra.size()) <
            extra.size()) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("error writing \"%s\": %s", Tcl_GetChannelName(chan),
                                               Tcl_PosixError(interp)));
        return TCL_ERROR;
    }
    return TCL_OK;
}

int RecordCentralHeader(Tcl_Interp* interp, ZipMember& m) {
    const zip::CentralHeaderBytes central = zip::BuildCentralHeader(m.fields);
    const std::vector<std::byte> extra = zip::BuildCentralExtra(m.fields);
    std::vector<unsigned char> entry(central.size() + m.name.size() + extra.size());
    std::memcpy(entry.data(), central.data(), central.size());
    std::memcpy(entry.data() + central.size(), m.name.data(), m.name.size());
    if (!extra.empty()) std::memcpy(entry.data() + central.size() + m.name.size(), extra.data(), extra.size());
    return StowageRecordEntry(interp, m.request.handle, entry.data(), entry.size(), true);
}

int WriteMember(Tcl_Interp* interp, ZipMember& m, Tcl_WideInt& compressedSize) {
    const StowageAddfileRequest& r = m.request;
    const DosDateTime when = DosDateTimeFromEpoch(r.mtime);
    m.fields.dosTime = when.time;
    m.fields.dosDate = when.date;
    m.fields.uncompressedSize = static_cast<std::uint64_t>(r.size());
    m.fields.nameLength = static_cast<std::uint16_t>(m.name.size());
    m.fields.localHeaderOffset = static_cast<std::uint64_t>(m.archive.startPosition());
    m.fields.zip64Sizes = zip::NeedsZip64(WorstDeflatedSize(m.fields.uncompressedSize));

    const zip::LocalHeaderBytes local = zip::BuildLocalHeader(m.fields);
    const std::vector<std::byte> extra = zip::BuildLocalExtra(m.fields);
    if (m.archive.write(interp, reinterpret_cast<const unsigned char*>(local.data()), local.size()) !=
            TCL_OK ||
        m.archive.write(interp, reinterpret_cast<const unsigned char*>(m.name.data()), m.name.size()) !=
            TCL_OK ||
        m.archive.write(interp, reinterpret_cast<const unsigned char*>(extra.data()), extra.size()) != TCL_OK ||
        CopyDeflated(interp, m) != TCL_OK || m.input.close(interp) != TCL_OK) {
        return TCL_ERROR;
    }
    compressedSize = m.archive.written() - static_cast<Tcl_WideInt>(local.size() + m.name.size() + extra.size());
    if (!m.fields.zip64Sizes && zip::NeedsZip64(static_cast<std::uint64_t>(compressedSize))) {
        // Cannot happen while WorstDeflatedSize holds; refused rather than written wrong.
        return TooLarge(interp, m, "a compressed size", compressedSize, static_cast<Tcl_WideInt>(zip::kMax32) - 1);
    }
    m.fields.crc32 = m.crc;
    m.fields.compressedSize = static_cast<std::uint64_t>(compressedSize);
    if (CompleteLocalHeader(interp, m) != TCL_OK) return TCL_ERROR;
    return RecordCentralHeader(interp, m);
}

}  // namespace

int ZipAddfileCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    ZipMember m;
    if (PrepareMember(interp, objc, objv, m) != TCL_OK) return TCL_ERROR;
    Tcl_WideInt compressedSize = 0;
    if (WriteMember(interp, m, compressedSize) != TCL_OK) {
        // No central directory entry names these bytes: the caller's next write covers them.
        m.archive.rewind();
        return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(compressedSize));
    return TCL_OK;
}

}  // namespace quenlet::stowage
