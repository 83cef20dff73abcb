// Input and output paths shared by the addfile commands.
#include "stowage/archive_io.h"

#include <errno.h>

#include <algorithm>
#include <cstring>

#include "stowage/os_handle.h"

namespace quenlet::stowage {

bool StowageIsVfsPath(Tcl_Obj* path) {
    // The file system's type name, as the first word of `file system` shows it.
    const Tcl_Filesystem* fs = Tcl_FSGetFileSystemForPath(path);
    if (fs == nullptr || fs->typeName == nullptr) return false;
    if (std::strcmp(fs->typeName, "native") == 0) return false;  // the common case, without a pattern
    return Tcl_StringCaseMatch(fs->typeName, "*vfs*", TCL_MATCH_NOCASE) != 0;
}

long StowageReadInput(Tcl_Channel channel, unsigned char* buffer, std::size_t count, bool virtualInput) {
    ClientData handle = nullptr;
    if (!virtualInput && Tcl_GetChannelHandle(channel, TCL_READABLE, &handle) == TCL_OK) {
        return platform::ReadSome(handle, buffer, count);
    }
    // Virtual files, and channels with no operating-system handle, go through Tcl.
    int got = Tcl_Read(channel, reinterpret_cast<char*>(buffer), static_cast<int>(count));
    if (got < 0) errno = Tcl_GetErrno();
    return got;
}

std::size_t StowageWriteArchive(Tcl_Channel channel, const unsigned char* buffer, std::size_t count) {
    ClientData handle = nullptr;
    if (Tcl_GetChannelHandle(channel, TCL_WRITABLE, &handle) != TCL_OK) {
        errno = EBADF;
        return 0;
    }
    return platform::WriteAll(handle, buffer, count);
}

std::size_t StowageWriteArchiveAt(Tcl_Channel channel, Tcl_WideInt offset, const unsigned char* buffer,
                                  std::size_t count) {
    ClientData handle = nullptr;
    if (Tcl_GetChannelHandle(channel, TCL_WRITABLE, &handle) != TCL_OK) {
        errno = EBADF;
        return 0;
    }
    return platform::WriteAllAt(handle, static_cast<long long>(offset), buffer, count);
}

int StowageInput::open(Tcl_Interp* interp, Tcl_Obj* fileName, Tcl_WideInt expectedSize, bool virtualInput,
                       const std::string& nativePath) {
    fileName_.reset(fileName);
    expected_ = expectedSize;
    delivered_ = 0;
    virtual_ = virtualInput;
    if (!nativePath.empty()) {
        if (file_.open(nativePath.c_str())) return TCL_OK;
        Tcl_SetErrno(errno);
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("couldn't open \"%s\": %s", Tcl_GetString(fileName),
                                               Tcl_PosixError(interp)));
        return TCL_ERROR;
    }
    Tcl_Channel chan = Tcl_FSOpenFileChannel(interp, fileName, "r", 0);
    if (chan == nullptr) return TCL_ERROR;
    channel_ = ChannelOwner(chan);
    // Bytes that come through the channel must come unchanged; a native file is read underneath it.
    ClientData handle = nullptr;
    if (!virtualInput && Tcl_GetChannelHandle(chan, TCL_READABLE, &handle) == TCL_OK) return TCL_OK;
    return Tcl_SetChannelOption(interp, chan, "-translation", "binary");
}

bool StowageInput::systemHandle(ClientData* handle) const {
    if (file_.isOpen()) {
        *handle = file_.handle();
        return true;
    }
    return !virtual_ && Tcl_GetChannelHandle(channel_.get(), TCL_READABLE, handle) == TCL_OK;
}

long StowageInput::read(Tcl_Interp* interp, unsigned char* buffer, std::size_t count) {
    long got = file_.isOpen() ? platform::ReadSome(file_.handle(), buffer, count)
                              : StowageReadInput(channel_.get(), buffer, count, virtual_);
    if (got < 0) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("error reading \"%s\": %s", Tcl_GetString(fileName_.get()),
                                               Tcl_PosixError(interp)));
        return -1;
    }
    delivered_ += got;
    if (delivered_ > expected_) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("error adding \"%s\": the file grew while it was being read",
                                               Tcl_GetString(fileName_.get())));
        return -1;
    }
    return got;
}

int StowageInput::copyTo(Tcl_Interp* interp, StowageArchive& archive, unsigned char* block,
                         std::size_t blockSize) {
    ClientData from = nullptr;
    ClientData to = nullptr;
    if (systemHandle(&from) && Tcl_GetChannelHandle(archive.channel(), TCL_WRITABLE, &to) == TCL_OK) {
        constexpr Tcl_WideInt kMaxStep = Tcl_WideInt{1} << 30;
        // Holes in the input stay holes in the archive where skipping ahead gives the same bytes:
        // when the member is written at the archive's end.
        bool holes = platform::AtEndOfFile(to);
        while (delivered_ < expected_) {
            Tcl_WideInt runEnd = expected_;
            long long dataStart = 0, dataEnd = 0;
            if (holes && platform::NextDataRun(from, delivered_, expected_, &dataStart, &dataEnd)) {
                if (dataStart > delivered_) {
                    if (!platform::SkipAhead(to, dataStart - delivered_)) {
                        Tcl_SetObjResult(interp, Tcl_ObjPrintf("error writing \"%s\": %s",
                                                               Tcl_GetChannelName(archive.channel()),
                                                               Tcl_PosixError(interp)));
                        return TCL_ERROR;
                    }
                    archive.countWritten(dataStart - delivered_);
                    delivered_ = dataStart;
                    continue;
                }
                runEnd = dataEnd;
            } else {
                holes = false;
            }
            long copied = platform::CopyRange(
                from, to, static_cast<std::size_t>(std::min(runEnd - delivered_, kMaxStep)));
            // Unsupported, failed or ended early: the block loop below finds out which and reports it.
            if (copied <= 0) break;
            delivered_ += copied;
            archive.countWritten(copied);
        }
    }
    // The rest, and the check that the file really ends here.
    for (;;) {
        long got = read(interp, block, blockSize);
        if (got < 0) return TCL_ERROR;
        if (got == 0) return TCL_OK;
        if (archive.write(interp, block, static_cast<std::size_t>(got)) != TCL_OK) return TCL_ERROR;
    }
}

int StowageInput::close(Tcl_Interp* interp) {
    channel_.close();
    file_.close();
    if (delivered_ != expected_) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("error adding \"%s\": the file shrank while it was being read",
                                               Tcl_GetString(fileName_.get())));
        return TCL_ERROR;
    }
    return TCL_OK;
}

int StowageArchive::begin(Tcl_Interp* interp, Tcl_Channel channel, StowagePosition position) {
    channel_ = channel;
    written_ = 0;
    start_ = -1;
    // Output still sitting in the channel's buffer would land after ours; write it out first.
    if (Tcl_Flush(channel) != TCL_OK) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("error flushing \"%s\": %s", Tcl_GetChannelName(channel),
                                               Tcl_PosixError(interp)));
        return TCL_ERROR;
    }
    start_ = Tcl_Tell(channel);
    if (start_ < 0 && position == StowagePosition::IfSeekable) return TCL_OK;
    // Without read-ahead the descriptor already sits at the channel's position; a seek by nothing
    // drops read-ahead and puts it there.
    if (start_ >= 0 && Tcl_InputBuffered(channel) > 0) start_ = Tcl_Seek(channel, 0, SEEK_CUR);
    if (start_ >= 0) {
        // Archives are mostly written at their end: then the end is where the member starts, and
        // there is no need to come back.
        formerEnd_ = Tcl_Seek(channel, 0, SEEK_END);
        if (formerEnd_ != start_ && Tcl_Seek(channel, start_, SEEK_SET) < 0) start_ = -1;
    }
    if (start_ < 0) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("error seeking on \"%s\": %s", Tcl_GetChannelName(channel),
                                               Tcl_PosixError(interp)));
        return TCL_ERROR;
    }
    return TCL_OK;
}

int StowageArchive::write(Tcl_Interp* interp, const unsigned char* buffer, std::size_t count) {
    std::size_t put = StowageWriteArchive(channel_, buffer, count);
    written_ += static_cast<Tcl_WideInt>(put);
    if (put < count) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("error writing \"%s\": %s", Tcl_GetChannelName(channel_),
                                               Tcl_PosixError(interp)));
        return TCL_ERROR;
    }
    return TCL_OK;
}

void StowageArchive::rewind() {
    if (start_ < 0 || written_ == 0) return;
    Tcl_Seek(channel_, start_, SEEK_SET);
    if (formerEnd_ >= 0 && start_ + written_ > formerEnd_) {
        Tcl_TruncateChannel(channel_, formerEnd_ > start_ ? formerEnd_ : start_);
    }
    written_ = 0;
}

}  // namespace quenlet::stowage
