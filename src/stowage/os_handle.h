// The few operating-system calls the writers make on the handle underneath a Tcl file channel.
// One implementation per platform (os_handle_posix.cpp here); the rest of the package only sees these.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <string>
#include <vector>

namespace quenlet::stowage::platform {

// Reads up to `count` bytes at the handle's current position. Returns the number read (0 at end of
// file), or -1 with the error code left in errno.
long ReadSome(ClientData handle, unsigned char* buffer, std::size_t count);

// Writes all `count` bytes at the handle's current position, retrying short and interrupted writes.
// Returns the number of bytes written; fewer than `count` means failure, with the reason in errno.
std::size_t WriteAll(ClientData handle, const unsigned char* buffer, std::size_t count);

// Writes all `count` bytes at the explicit file offset `offset`, leaving the handle's position as
// it was, also on a handle opened for appending (where plain writes always land at the end).
// Returns the number of bytes written; fewer than `count` means failure, with the reason in errno.
std::size_t WriteAllAt(ClientData handle, long long offset, const unsigned char* buffer, std::size_t count);

// Copies up to `count` bytes from the current position of `from` to the current position of `to`
// inside the kernel, advancing both. Returns the bytes copied; 0 or -1 when the platform or these
// two files cannot do it (or at end of input), in which case the caller copies through a buffer.
long CopyRange(ClientData from, ClientData to, std::size_t count);

// The next run of data in the file under `handle` at or after `offset`, up to `end`: a hole
// (bytes that read as zeros and take no space) lies before `*dataStart`, data from there to
// `*dataEnd`. Leaves the handle's position at `*dataStart`. False when the platform or the file
// system cannot tell; the position is then unchanged.
bool NextDataRun(ClientData handle, long long offset, long long end, long long* dataStart, long long* dataEnd);

// Whether the handle's position is at or past the end of its file, so that skipping ahead leaves
// the same bytes (zeros) as writing zeros.
bool AtEndOfFile(ClientData handle);

// Moves the handle's position `count` bytes ahead without writing, and makes the file at least as
// long as the new position: a hole on file systems that keep them. False with errno on failure.
bool SkipAhead(ClientData handle, long long count);

// The major and minor numbers of the device that a status describes (a character or block
// device), for the tar writer's device members.
struct DeviceNumbers {
    long long major = 0;
    long long minor = 0;
};
DeviceNumbers DeviceNumbersOf(const Tcl_StatBuf& status);

// Files named by a native path (in the system encoding), reached without Tcl's file-system layer.
// Where the platform does not offer this, DirectFileAccess() is false and the callers go through
// Tcl; the other calls then fail with ENOSYS.
bool DirectFileAccess();

// The status of the file a native path names: of a symbolic link itself unless `followLinks`.
// False with errno on failure.
bool PathStatus(const char* nativePath, bool followLinks, Tcl_StatBuf* status);

// The target of the symbolic link a native path names, as the system gives it. False with errno.
bool ReadLink(const char* nativePath, std::string& target);

// One entry of a directory as the system lists it, with the type names of Tcl's `file type`
// ("file", "directory", "link", "fifo", "characterSpecial", "blockSpecial", "socket", "unknown").
struct DirectoryEntry {
    std::string name;  // in the system encoding
    const char* type;
};

// The entries of the directory a native path names, "." and ".." left out, in the order the
// system gives them. Types come from the listing where it holds them, else from the status of
// the entry itself (links not followed). False with errno when the directory cannot be read.
bool ListDirectory(const char* nativePath, std::vector<DirectoryEntry>& entries);

// A file opened for reading by its native path, closed when the owner goes.
class NativeFile {
public:
    NativeFile() = default;
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;
    ~NativeFile() { close(); }

    // Opens the file; false with errno on failure.
    bool open(const char* nativePath);
    void close();
    bool isOpen() const { return open_; }
    // The handle that the other calls of this seam take.
    ClientData handle() const { return handle_; }

private:
    ClientData handle_ = nullptr;
    bool open_ = false;
};

}  // namespace quenlet::stowage::platform
