// Reading the file being added and writing underneath the archive channel: the input and output
// paths that every addfile command shares.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <string>

#include "common/tcl_ref.h"
#include "stowage/os_handle.h"

namespace quenlet::stowage {

// True when the file system that owns `path` calls itself a virtual one ("*vfs*", any case), such
// as a mounted bale or ZIP archive. Such files are read through their Tcl channel.
bool StowageIsVfsPath(Tcl_Obj* path);

// Reads up to `count` bytes of an input file: through the channel when `virtualInput`, else through
// the operating-system handle underneath it. Returns the bytes read, 0 at end of file, -1 on a read
// error (errno or the channel's error code holds the reason).
long StowageReadInput(Tcl_Channel channel, unsigned char* buffer, std::size_t count, bool virtualInput);

// Writes `count` bytes through the operating-system handle underneath the archive channel, at the
// file's current position. Returns the bytes written; fewer than `count` means the write failed and
// errno says why.
std::size_t StowageWriteArchive(Tcl_Channel channel, const unsigned char* buffer, std::size_t count);

// Writes `count` bytes through the operating-system handle at the explicit offset `offset`, without
// moving the file position, also when the channel was opened for appending. Returns the bytes
// written; fewer than `count` means the write failed and errno says why.
std::size_t StowageWriteArchiveAt(Tcl_Channel channel, Tcl_WideInt offset, const unsigned char* buffer,
                                  std::size_t count);

class StowageArchive;

// Whether an archive needs a known position: the ZIP and bale writers do; tar takes one where the
// channel can seek and writes on without one (a pipe) otherwise.
enum class StowagePosition { Required, IfSeekable };

// The file being added, opened for binary reading. Counts what it delivers and insists on the size
// that the file's status announced, because the member record is made from that size.
class StowageInput {
public:
    // Opens `fileName`: by `nativePath` through the operating system when that is given (see
    // StowageNativePath), else as a Tcl channel. On failure leaves the open error in the interpreter
    // ("couldn't open "fileName": reason").
    int open(Tcl_Interp* interp, Tcl_Obj* fileName, Tcl_WideInt expectedSize, bool virtualInput,
             const std::string& nativePath);
    // Next block: bytes read, 0 at the end, -1 with a message in the interpreter.
    long read(Tcl_Interp* interp, unsigned char* buffer, std::size_t count);
    // Copies the rest of the file unchanged to the archive: inside the kernel where the platform
    // and both files allow it, else block by block through `block`. Holes of a sparse input
    // become holes of the archive when the member goes to the archive's end.
    int copyTo(Tcl_Interp* interp, StowageArchive& archive, unsigned char* block, std::size_t blockSize);
    // Closes the file; fails when fewer bytes came than announced.
    int close(Tcl_Interp* interp);

private:
    // The operating-system handle to read from, when there is one.
    bool systemHandle(ClientData* handle) const;

    ChannelOwner channel_;
    platform::NativeFile file_;
    ObjRef fileName_;
    Tcl_WideInt expected_ = 0;
    Tcl_WideInt delivered_ = 0;
    bool virtual_ = false;
};

// The archive channel during one command: synchronised with the file position first, then written
// underneath the channel block by block. A failed or short write is an error naming the reason.
class StowageArchive {
public:
    // Pushes out anything the channel buffered, aligns the descriptor with the channel's position and
    // records it. A channel that cannot seek fails when the position is Required; with IfSeekable
    // it is written without one, and rewind() then cannot take anything back.
    int begin(Tcl_Interp* interp, Tcl_Channel channel, StowagePosition position);
    int write(Tcl_Interp* interp, const unsigned char* buffer, std::size_t count);
    // After a failure: takes back what this member wrote. The position returns to where the member
    // started and a file that the member had extended is cut back to its former length, so the
    // archive is as it was before the call. Only possible when begin() recorded the position.
    void rewind();

    // Counts bytes that reached the archive's handle by other means (a kernel copy).
    void countWritten(Tcl_WideInt bytes) { written_ += bytes; }

    Tcl_Channel channel() const { return channel_; }
    Tcl_WideInt startPosition() const { return start_; }
    Tcl_WideInt written() const { return written_; }

private:
    Tcl_Channel channel_ = nullptr;
    Tcl_WideInt start_ = -1;
    Tcl_WideInt formerEnd_ = -1;
    Tcl_WideInt written_ = 0;
};

}  // namespace quenlet::stowage
