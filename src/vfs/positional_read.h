// Reading a host file at an explicit offset, below Tcl's channel buffering: pread on POSIX
// systems; on Windows, ReadFile with the offset in an OVERLAPPED record (which also moves the
// handle's position; the member channels keep their own position and never use the handle's).
// `handle` is what Tcl_GetChannelHandle gave: a file descriptor, or a Windows HANDLE.
#pragma once

#include <tcl.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32
// Tcl's conversion of a Win32 error code to errno (exported by the static Tcl library).
extern "C" void TclWinConvertError(DWORD errorCode);
#endif

namespace quenlet::vfs {

// Reads up to `size` bytes at `offset`. Returns the count (0 at the end of the file) or -1
// with the reason in errno.
inline long PositionalRead(ClientData handle, unsigned char* buffer, std::size_t size, long long offset) {
#ifdef _WIN32
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
    DWORD got = 0;
    if (size > 0x40000000u) size = 0x40000000u;
    if (!ReadFile(static_cast<HANDLE>(handle), buffer, static_cast<DWORD>(size), &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        TclWinConvertError(GetLastError());
        return -1;
    }
    return static_cast<long>(got);
#else
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
#endif
}

}  // namespace quenlet::vfs
