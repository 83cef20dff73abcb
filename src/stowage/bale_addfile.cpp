// stowage::bale::none::addfile, stowage::bale::zlib::addfile and stowage::bale::lzma::addfile:
// write one member's stored bytes underneath the archive channel and append its 256-byte record
// to the archive info array.
#include "stowage/bale_addfile.h"

#include <zlib.h>

#include <string>

#include "formats/bale/records.h"
#include "stowage/addfile_args.h"
#include "stowage/archive_io.h"
#include "stowage/block_buffer.h"
#include "stowage/deflate_copy.h"
#include "stowage/deflate_whole.h"
#include "stowage/fail.h"
#include "stowage/info_array.h"
#include "stowage/lzma_copy.h"
#include "stowage/member_cipher.h"
#include "stowage/member_name.h"

namespace quenlet::stowage {

namespace {

// Default block size for each method, handed to StowagePrepareAddfile when the call names none: 64
// KiB for zlib and lzma, 32 KiB for stored copying.
constexpr int kStoredBufferSize = 32768;
constexpr int kDeflateBufferSize = 65536;
constexpr int kLzmaBufferSize = 65536;

// One member on its way into the archive.
struct Member {
    // Every step of one addfile call works on this one Member: `in` is the block read from the
    // file, and `out` receives compressor output, so it is only allocated for zlib and lzma.
    StowageAddfileRequest request;
    bale::Method method = bale::Method::Stored;
    std::string storedName;
    StowageInput input;
    StowageArchive archive;
    MemberCipher cipher;
    StowageBlock in;
    StowageBlock out;
    StowageWholeDeflate whole;  // for a zlib member compressed in one piece
    bool compressWhole = false;
};

// Accepts any value below bale::kFieldLimit and otherwise leaves an error naming the field; for
// example, a file size of exactly kFieldLimit is refused, and the message reports kFieldLimit - 1
// as the largest value allowed.
int CheckLimit(Tcl_Interp* interp, Tcl_WideInt value, const char* what, Tcl_Obj* fileName) {
    if (value < bale::kFieldLimit) return TCL_OK;
    // Tcl_ObjPrintf takes no 64-bit integers where long is 32 bits wide (Windows): the numbers go as text.
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("error adding \"%s\": %s %s is too large for a bale archive (the limit is %s)",
                                           Tcl_GetString(fileName), what, std::to_string(value).c_str(),
                                           std::to_string(bale::kFieldLimit - 1).c_str()));
    return TCL_ERROR;
}

// Everything that can be refused is refused here, before a byte reaches the archive.
int PrepareMember(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], Member& m) {
    const bool compressed = m.method != bale::Method::Stored;
    int defaultBuffer = m.method == bale::Method::Zlib   ? kDeflateBufferSize
                        : m.method == bale::Method::Lzma ? kLzmaBufferSize
                                                         : kStoredBufferSize;
    // Parses the options into m.request and fixes the block size, falling back to the method's
    // default chosen just above.
    if (StowagePrepareAddfile(interp, objc, objv, kStowageArchiveOptions, defaultBuffer, m.request) !=
        TCL_OK) {
        return TCL_ERROR;
    }
    StowageAddfileRequest& r = m.request;
    // Levels are checked only when one was given: zlib accepts 1 to 9 and lzma 0 to 9, and a
    // missing level later becomes the library default.
    if (m.method == bale::Method::Zlib && r.level && (*r.level < 1 || *r.level > 9)) {
        return StowageFail(interp, "invalid level: must be between 1 and 9");
    }
    if (m.method == bale::Method::Lzma && r.level && (*r.level < 0 || *r.level > 9)) {
        return StowageFail(interp, "invalid level: must be between 0 and 9");
    }
    if (StowageRequireRegularFile(interp, r.fileName, r.status) != TCL_OK) return TCL_ERROR;
    int nameLength = 0;
    const char* name = Tcl_GetStringFromObj(r.storedName(), &nameLength);
    // The limit counts bytes of Tcl's string form, not characters, so a name made of multibyte
    // characters reaches 128 sooner.
    if (nameLength > static_cast<int>(bale::kNameSize)) return StowageFail(interp, "filename too long");
    if (!bale::FitsNumberField(r.mtime)) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("error adding \"%s\": modification time %ld does not fit a "
                                               "bale record (at most 11 characters)",
                                               Tcl_GetString(r.fileName), r.mtime));
        return TCL_ERROR;
    }
    // Normalising happens only after the length check, so the check applies to the name as given.
    m.storedName = StowageNormaliseName(std::string_view(name, static_cast<std::size_t>(nameLength)));

    if (CheckLimit(interp, r.size(), "file size", r.fileName) != TCL_OK) return TCL_ERROR;
    // Begins the archive only once every argument check has passed, because begin() flushes the
    // channel and records the start position that rewind() and the record's data offset both rely
    // on.
    if (m.archive.begin(interp, r.archive, StowagePosition::Required) != TCL_OK) return TCL_ERROR;
    // The start position becomes the data offset in the member record, so it must fit the same
    // limit as the sizes.
    if (CheckLimit(interp, m.archive.startPosition(), "archive offset", r.fileName) != TCL_OK)
        return TCL_ERROR;
    if (m.in.allocate(interp, r.bufferSize) != TCL_OK) return TCL_ERROR;
    if (compressed && m.out.allocate(interp, r.bufferSize) != TCL_OK) return TCL_ERROR;
    // Without the memory for it a small file streams like a large one.
    m.compressWhole = m.method == bale::Method::Zlib && StowageDeflatesWhole(r.size()) &&
                      m.whole.reserve(static_cast<std::size_t>(r.size()), r.level.value_or(Z_DEFAULT_COMPRESSION));
    // Opened last, so a refusal above leaves no input file open; the expected size given here is
    // what close() later holds the file to.
    return m.input.open(interp, r.fileName, r.size(), r.virtualInput, r.nativePath);
}

// Encrypts (when the member is encrypted) and writes one block of stored bytes.
int PutStored(Tcl_Interp* interp, Member& m, unsigned char* data, std::size_t length) {
    // Encryption changes `data` in place before the write, so callers must not reuse the block as
    // the original bytes afterwards.
    m.cipher.apply(data, length);
    return m.archive.write(interp, data, length);
}

int CopyStored(Tcl_Interp* interp, Member& m) {
    // Without encryption the bytes need no change, so copyTo may copy inside the kernel; encrypted
    // members must pass through `in` block by block so the cipher can see them.
    if (!m.cipher.active()) return m.input.copyTo(interp, m.archive, m.in.data(), m.in.size());
    for (;;) {
        long got = m.input.read(interp, m.in.data(), m.in.size());
        if (got < 0) return TCL_ERROR;
        if (got == 0) return TCL_OK;
        if (PutStored(interp, m, m.in.data(), static_cast<std::size_t>(got)) != TCL_OK) return TCL_ERROR;
    }
}

int CopyDeflated(Tcl_Interp* interp, Member& m) {
    // The whole-file path never checks deflateBound; it relies on StowageDeflatesWhole accepting
    // only sizes it handles.
    if (m.compressWhole) {
        return StowageDeflateWhole(
            interp, m.whole, m.input, m.in, nullptr,
            [&](unsigned char* data, std::size_t length) { return PutStored(interp, m, data, length); });
    }
    DeflateStream stream;
    if (StowageStartDeflate(interp, stream, m.request.level.value_or(Z_DEFAULT_COMPRESSION)) != TCL_OK)
        return TCL_ERROR;
    // The worst case of raw deflate must still fit the stored-size field.
    Tcl_WideInt bound =
        static_cast<Tcl_WideInt>(deflateBound(stream.get(), static_cast<uLong>(m.request.size())));
    if (CheckLimit(interp, bound, "compressed size bound", m.request.fileName) != TCL_OK) return TCL_ERROR;
    return StowageDeflateCopy(
        interp, stream, m.input, m.in, m.out, nullptr,
        [&](unsigned char* data, std::size_t length) { return PutStored(interp, m, data, length); });
}

int CopyLzma(Tcl_Interp* interp, Member& m) {
    lzma_options_lzma options{};
    const int level = m.request.level.value_or(kLzmaDefaultLevel);
    // StowageLzmaOptions refuses a level it cannot map, and the message then matches the one from
    // the range check in PrepareMember.
    if (!StowageLzmaOptions(level, static_cast<std::uint64_t>(m.request.size()), options))
        return StowageFail(interp, "invalid level: must be between 0 and 9");
    LzmaStream stream;
    unsigned char header[kLzmaHeaderSize];
    if (StowageStartLzma(interp, stream, options, header) != TCL_OK) return TCL_ERROR;
    auto put = [&](unsigned char* data, std::size_t length) { return PutStored(interp, m, data, length); };
    // The LZMA header goes out through `put`, so it is counted in written() and encrypted like the
    // data.
    if (put(header, sizeof header) != TCL_OK) return TCL_ERROR;
    if (StowageLzmaCopy(interp, stream, m.input, m.in, m.out, put) != TCL_OK) return TCL_ERROR;
    // Incompressible input grows a little; the stored size must still fit its field.
    return CheckLimit(interp, m.archive.written(), "compressed size", m.request.fileName);
}

int CopyMember(Tcl_Interp* interp, Member& m) {
    switch (m.method) {
        case bale::Method::Zlib:
            return CopyDeflated(interp, m);
        case bale::Method::Lzma:
            return CopyLzma(interp, m);
        // bale::Method::Stored, and any other value, is copied unchanged.
        default:
            return CopyStored(interp, m);
    }
}

int AddMember(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], bale::Method method) {
    Member m;
    m.method = method;
    if (PrepareMember(interp, objc, objv, m) != TCL_OK) return TCL_ERROR;
    const StowageAddfileRequest& r = m.request;
    // Core members are never encrypted, even when a password was given.
    bool encrypt = !r.coreFile && r.password;
    if (encrypt) m.cipher.start(r.password.get());

    int rc = CopyMember(interp, m);
    // Closing is skipped after a failed copy; close() also fails when the file delivered fewer
    // bytes than its status announced.
    if (rc == TCL_OK) rc = m.input.close(interp);
    if (rc == TCL_OK) {
        bale::Record record = bale::BuildMemberRecord({
            .method = method,
            .name = m.storedName,
            .uncompressedSize = r.size(),
            .storedSize = m.archive.written(),
            .time = r.mtime,
            .core = r.coreFile,
            .encrypted = encrypt,
            .dataOffset = m.archive.startPosition(),
        });
        rc = StowageRecordEntry(interp, r.handle, record.data(), record.size(), false);
    }
    if (rc != TCL_OK) {
        // No record names these bytes: let the caller's next write cover them.
        m.archive.rewind();
        return TCL_ERROR;
    }
    // The command's result is the number of stored bytes, after compression and encryption.
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(m.archive.written()));
    return TCL_OK;
}

}  // namespace

// The three commands differ only in the method passed to AddMember.
int BaleNoneAddfileCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return AddMember(interp, objc, objv, bale::Method::Stored);
}

int BaleZlibAddfileCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return AddMember(interp, objc, objv, bale::Method::Zlib);
}

int BaleLzmaAddfileCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return AddMember(interp, objc, objv, bale::Method::Lzma);
}

}  // namespace quenlet::stowage
