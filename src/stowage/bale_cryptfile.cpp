// stowage::bale::cryptFile: encrypts, in place, the stored bytes of every member of a finished bale
// archive that is neither a core member nor already encrypted, marks those members, and appends a
// copy of the end record carrying the caller's password check text.
//
// The archive's structure is checked completely before the first byte changes, so a damaged archive
// is refused as it was found. Its number fields are taken as plain decimal, and every one of them
// must read the same way as the reader reads it (C's automatic base: "0x10" is 16, "010" is 8):
// otherwise this command and the reader would disagree on where members lie, and the bytes
// encrypted here would not be those the reader decrypts.
#include <algorithm>
#include <string_view>
#include <vector>

#include "common/tcl_ref.h"
#include "formats/bale/records.h"
#include "stowage/archive_io.h"
#include "stowage/bale_addfile.h"
#include "stowage/fail.h"
#include "stowage/member_cipher.h"

namespace quenlet::stowage {

namespace {

constexpr std::size_t kCryptBlock = 8192;

struct MemberAt {
    Tcl_WideInt recordAt;
    Tcl_WideInt dataAt;
    Tcl_WideInt storedSize;
    bale::Record record;
};

// Reads one record at `at` through the channel. False when the file ends before 256 bytes.
bool ReadRecordAt(Tcl_Channel chan, Tcl_WideInt at, bale::Record& record) {
    if (Tcl_Seek(chan, at, SEEK_SET) < 0) return false;
    return Tcl_Read(chan, reinterpret_cast<char*>(record.data()), bale::kRecordSize) ==
           static_cast<int>(bale::kRecordSize);
}

// Walks the records from `first` to the end record and lists the members with where their stored
// bytes lie: right after the record in the interleaved layout, at the record's data offset in the
// directory layout. Any record that is neither a member nor an end record, cannot be read in full,
// or names stored bytes beyond the end of the file stops the walk.
int WalkMembers(Tcl_Interp* interp, Tcl_Channel chan, Tcl_WideInt first, bool directory, Tcl_WideInt fileSize,
                std::vector<MemberAt>& members) {
    Tcl_WideInt at = first;
    for (;;) {
        MemberAt m{at, 0, 0, {}};
        if (at < 0 || !ReadRecordAt(chan, at, m.record))
            return StowageFail(interp, "bad central file record");
        if (bale::IsEndRecord(m.record)) return TCL_OK;
        if (!bale::IsMemberRecord(m.record)) return StowageFail(interp, "bad central file record");
        if (!bale::NumbersReadAlike(m.record)) return StowageFail(interp, "bad central file record");
        const std::span<const unsigned char> all(m.record);
        const auto stored = bale::ReadDecimal(all.subspan(bale::kStoredSizeAt, bale::kNumberSize));
        const auto offset = bale::ReadDecimal(all.subspan(bale::kDataOffsetAt, bale::kNumberSize));
        if (!stored || *stored < 0 || !offset) return StowageFail(interp, "bad central file record");
        m.storedSize = *stored;
        m.dataAt = directory ? *offset : at + static_cast<Tcl_WideInt>(bale::kRecordSize);
        // Directory layout: the stored bytes lie before the directory. Interleaved: before the end.
        Tcl_WideInt limit = directory ? first : fileSize - static_cast<Tcl_WideInt>(bale::kRecordSize);
        if (m.dataAt < 0 || m.storedSize > limit - m.dataAt)
            return StowageFail(interp, "bad central file record");
        at = directory ? at + static_cast<Tcl_WideInt>(bale::kRecordSize) : m.dataAt + m.storedSize;
        members.push_back(m);
    }
}

int IoError(Tcl_Interp* interp, Tcl_Obj* fileName, const char* doing) {
    Tcl_SetObjResult(
        interp, Tcl_ObjPrintf("error %s \"%s\": %s", doing, Tcl_GetString(fileName), Tcl_PosixError(interp)));
    return TCL_ERROR;
}

// Writes `length` bytes at `at` underneath the channel.
int WriteAt(Tcl_Interp* interp, Tcl_Channel chan, Tcl_Obj* fileName, Tcl_WideInt at,
            const unsigned char* data, std::size_t length) {
    if (Tcl_Seek(chan, at, SEEK_SET) < 0) return IoError(interp, fileName, "seeking in");
    if (StowageWriteArchive(chan, data, length) != length) return IoError(interp, fileName, "writing");
    return TCL_OK;
}

int EncryptMember(Tcl_Interp* interp, Tcl_Channel chan, Tcl_Obj* fileName, Tcl_Obj* password, MemberAt& m) {
    m.record[bale::kCryptFlagAt] = 'E';
    if (WriteAt(interp, chan, fileName, m.recordAt, m.record.data(), m.record.size()) != TCL_OK)
        return TCL_ERROR;
    MemberCipher cipher;
    cipher.start(password);
    unsigned char block[kCryptBlock];
    for (Tcl_WideInt done = 0; done < m.storedSize;) {
        auto length = static_cast<std::size_t>(std::min<Tcl_WideInt>(kCryptBlock, m.storedSize - done));
        Tcl_WideInt at = m.dataAt + done;
        if (Tcl_Seek(chan, at, SEEK_SET) < 0) return IoError(interp, fileName, "seeking in");
        long got = StowageReadInput(chan, block, length, false);
        if (got < 0) return IoError(interp, fileName, "reading");
        if (static_cast<std::size_t>(got) != length) return StowageFail(interp, "bad central file record");
        cipher.apply(block, length);
        if (WriteAt(interp, chan, fileName, at, block, length) != TCL_OK) return TCL_ERROR;
        done += static_cast<Tcl_WideInt>(length);
    }
    return TCL_OK;
}

}  // namespace

int BaleCryptFileCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 4) {
        Tcl_WrongNumArgs(interp, 1, objv, "filename password encryptedPassword");
        return TCL_ERROR;
    }
    Tcl_Obj* fileName = objv[1];
    int passwordLength = 0;
    Tcl_GetByteArrayFromObj(objv[2], &passwordLength);
    // An empty password cannot key the cipher: it means that nothing is encrypted.
    Tcl_Obj* password = passwordLength > 0 ? objv[2] : nullptr;

    ChannelOwner chan(Tcl_FSOpenFileChannel(interp, fileName, "r+", 0));
    if (!chan) return TCL_ERROR;
    if (Tcl_SetChannelOption(interp, chan.get(), "-translation", "binary") != TCL_OK) return TCL_ERROR;

    Tcl_WideInt fileSize = Tcl_Seek(chan.get(), 0, SEEK_END);
    bale::Record end{};
    if (fileSize < static_cast<Tcl_WideInt>(bale::kRecordSize) ||
        !ReadRecordAt(chan.get(), fileSize - static_cast<Tcl_WideInt>(bale::kRecordSize), end) ||
        !bale::IsEndRecord(end)) {
        return StowageFail(interp, "bad end of central directory record");
    }
    const std::span<const unsigned char> endBytes(end);
    const auto first = bale::ReadDecimal(endBytes.subspan(bale::kFirstRecordAt, bale::kFirstRecordSize));
    const bool directory = bale::ParseEndRecord(end)->directoryLayout;

    std::vector<MemberAt> members;
    if (!first || !bale::NumbersReadAlike(end) ||
        WalkMembers(interp, chan.get(), *first, directory, fileSize, members) != TCL_OK) {
        return StowageFail(interp, "bad central file record");
    }
    if (password) {
        for (MemberAt& m : members) {
            // Core members stay readable; members already marked are not run through the cipher again.
            if (m.record[bale::kCoreFlagAt] == 'C' || m.record[bale::kCryptFlagAt] == 'E') continue;
            if (EncryptMember(interp, chan.get(), fileName, password, m) != TCL_OK) return TCL_ERROR;
        }
    }

    int textLength = 0;
    const char* text = Tcl_GetStringFromObj(objv[3], &textLength);
    bale::SetCheckText(end, std::string_view(text, static_cast<std::size_t>(textLength)));
    if (WriteAt(interp, chan.get(), fileName, fileSize, end.data(), end.size()) != TCL_OK) return TCL_ERROR;
    if (chan.close(interp) != TCL_OK) return TCL_ERROR;
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace quenlet::stowage
