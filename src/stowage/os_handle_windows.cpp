// Win32 file handles under Tcl file channels: the channel hands out the HANDLE as its handle.
// Errors leave a POSIX errno, as the callers expect, converted by Tcl from the Win32 code.
#include <windows.h>

#include <tcl.h>

#include <errno.h>

#include <algorithm>
#include <cstdint>

#include "stowage/os_handle.h"

// Tcl's conversion of a Win32 error code to errno (exported by the static Tcl library).
extern "C" void TclWinConvertError(DWORD errorCode);

namespace quenlet::stowage::platform {

namespace {

HANDLE Handle(ClientData handle) {
    return static_cast<HANDLE>(handle);
}

// One ReadFile or WriteFile moves at most this much: the count is a DWORD.
constexpr std::size_t kMaxChunk = 1u << 30;

void SetErrnoFromLastError() {
    TclWinConvertError(GetLastError());
}

}  // namespace

long ReadSome(ClientData handle, unsigned char* buffer, std::size_t count) {
    DWORD got = 0;
    if (!ReadFile(Handle(handle), buffer, static_cast<DWORD>(std::min(count, kMaxChunk)), &got, nullptr)) {
        // A pipe whose writer has gone is at its end.
        if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return 0;
        SetErrnoFromLastError();
        return -1;
    }
    return static_cast<long>(got);
}

std::size_t WriteAll(ClientData handle, const unsigned char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        DWORD put = 0;
        const DWORD chunk = static_cast<DWORD>(std::min(count - done, kMaxChunk));
        if (!WriteFile(Handle(handle), buffer + done, chunk, &put, nullptr)) {
            SetErrnoFromLastError();
            return done;
        }
        if (put == 0) {
            errno = ENOSPC;
            return done;
        }
        done += put;
    }
    return done;
}

// WriteFile with an OVERLAPPED offset writes there on a synchronous handle too (and moves the
// handle's position past it), also on a handle opened for appending only when that handle
// lacks FILE_APPEND_DATA semantics: Tcl opens "a" channels with plain write access and seeks
// to the end before each write, so an explicit offset holds. The position is put back after.
std::size_t WriteAllAt(ClientData handle, long long offset, const unsigned char* buffer, std::size_t count) {
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(Handle(handle), zero, &position, FILE_CURRENT)) {
        SetErrnoFromLastError();
        return 0;
    }
    std::size_t done = 0;
    int error = 0;
    while (done < count) {
        OVERLAPPED at{};
        const unsigned long long where = static_cast<unsigned long long>(offset) + done;
        at.Offset = static_cast<DWORD>(where & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD put = 0;
        const DWORD chunk = static_cast<DWORD>(std::min(count - done, kMaxChunk));
        if (!WriteFile(Handle(handle), buffer + done, chunk, &put, &at)) {
            SetErrnoFromLastError();
            error = errno;
            break;
        }
        if (put == 0) {
            error = ENOSPC;
            break;
        }
        done += put;
    }
    if (!SetFilePointerEx(Handle(handle), position, nullptr, FILE_BEGIN) && error == 0) {
        // Written, but later writes through the channel would land in the wrong place.
        SetErrnoFromLastError();
        error = errno;
        done = 0;
    }
    if (error != 0) errno = error;
    return done;
}

// Windows has no in-kernel copy between two open handles: the caller copies through a buffer.
long CopyRange(ClientData, ClientData, std::size_t) {
    return -1;
}

// Holes are not looked for here: stored members are copied whole.
bool NextDataRun(ClientData, long long, long long, long long*, long long*) {
    return false;
}

bool AtEndOfFile(ClientData) {
    return false;
}

bool SkipAhead(ClientData, long long) {
    return false;
}

// Windows files have no device numbers (Tcl puts the drive number where POSIX has them).
DeviceNumbers DeviceNumbersOf(const Tcl_StatBuf&) {
    return {0, 0};
}

// Tcl's status of a Windows file (its mode bits from attributes and extensions, its times) is
// Tcl's own: the writers keep asking Tcl for it here.
bool DirectFileAccess() {
    return false;
}

bool PathStatus(const char*, bool, Tcl_StatBuf*) {
    errno = ENOSYS;
    return false;
}

bool ReadLink(const char*, std::string&) {
    errno = ENOSYS;
    return false;
}

bool ListDirectory(const char*, std::vector<DirectoryEntry>&) {
    errno = ENOSYS;
    return false;
}

bool NativeFile::open(const char*) {
    errno = ENOSYS;
    return false;
}

void NativeFile::close() {
    open_ = false;
    handle_ = nullptr;
}

}  // namespace quenlet::stowage::platform
