// The few operating-system calls the writers make on the handle underneath a Tcl file channel.
// One implementation per platform (os_handle_posix.cpp here); the rest of the package only sees these.
#pragma once

#include <tcl.h>

#include <cstddef>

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

// The major and minor numbers of the device that a status describes (a character or block
// device), for the tar writer's device members.
struct DeviceNumbers {
    long long major = 0;
    long long minor = 0;
};
DeviceNumbers DeviceNumbersOf(const Tcl_StatBuf& status);

}  // namespace quenlet::stowage::platform
