// POSIX file descriptors under Tcl file channels: the channel hands out the descriptor as its handle.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>

#include "stowage/os_handle.h"

namespace quenlet::stowage::platform {

namespace {

int Descriptor(ClientData handle) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

}  // namespace

long ReadSome(ClientData handle, unsigned char* buffer, std::size_t count) {
    for (;;) {
        ssize_t got = ::read(Descriptor(handle), buffer, count);
        if (got >= 0) return static_cast<long>(got);
        if (errno != EINTR) return -1;
    }
}

std::size_t WriteAll(ClientData handle, const unsigned char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t put = ::write(Descriptor(handle), buffer + done, count - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return done;
        }
        if (put == 0) {
            // A regular file that accepts nothing is full; say so rather than loop forever.
            errno = ENOSPC;
            return done;
        }
        done += static_cast<std::size_t>(put);
    }
    return done;
}

std::size_t WriteAllAt(ClientData handle, long long offset, const unsigned char* buffer, std::size_t count) {
    const int fd = Descriptor(handle);
    // Linux's pwrite ignores the offset on a descriptor in append mode: leave that mode for this
    // write and return to it afterwards.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return 0;
    const bool append = (flags & O_APPEND) != 0;
    if (append && ::fcntl(fd, F_SETFL, flags & ~O_APPEND) < 0) return 0;
    std::size_t done = 0;
    int error = 0;
    while (done < count) {
        ssize_t put = ::pwrite(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error = put == 0 ? ENOSPC : errno;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    if (append && ::fcntl(fd, F_SETFL, flags) < 0 && error == 0) {
        // Written, but later writes through the channel would no longer append: report it.
        error = errno;
        done = 0;
    }
    if (error != 0) errno = error;
    return done;
}

long CopyRange(ClientData from, ClientData to, std::size_t count) {
#ifdef __linux__
    for (;;) {
        ssize_t copied = ::copy_file_range(Descriptor(from), nullptr, Descriptor(to), nullptr, count, 0);
        if (copied >= 0) return static_cast<long>(copied);
        if (errno != EINTR) return -1;
    }
#else
    (void)from;
    (void)to;
    (void)count;
    return -1;
#endif
}

DeviceNumbers DeviceNumbersOf(const Tcl_StatBuf& status) {
    return {static_cast<long long>(major(status.st_rdev)), static_cast<long long>(minor(status.st_rdev))};
}

}  // namespace quenlet::stowage::platform
