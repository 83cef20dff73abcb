// Memory files on Linux: memfd_create, reached by the loader as /proc/self/fd/N.
#include <errno.h>
#include <sys/mman.h>
#include <unistd.h>

#include "startup/memory_file.h"

namespace quenlet::startup::platform {

namespace {

// Kernels from 6.3 on may seal memory files against execution unless MFD_EXEC asks otherwise;
// older ones do not know the flag and refuse it with EINVAL.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

}  // namespace

MemoryFile::~MemoryFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool MemoryFile::create(const char* name) {
    descriptor_ = ::memfd_create(name, MFD_CLOEXEC | MFD_EXEC);
    if (descriptor_ < 0 && errno == EINVAL) descriptor_ = ::memfd_create(name, MFD_CLOEXEC);
    return descriptor_ >= 0;
}

bool MemoryFile::write(const unsigned char* data, std::size_t count) {
    while (count > 0) {
        ssize_t put = ::write(descriptor_, data, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = ENOSPC;
            return false;
        }
        data += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

std::string MemoryFile::path() const {
    return "/proc/self/fd/" + std::to_string(descriptor_);
}

void MemoryFile::keepForProcess() {
    descriptor_ = -1;
}

}  // namespace quenlet::startup::platform
