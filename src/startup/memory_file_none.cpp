// Memory files on platforms that have none: creation fails with ENOSYS, and the loaders use
// Tcl's own way (a temporary copy of the library).
#include <errno.h>

#include "startup/memory_file.h"

namespace quenlet::startup::platform {

MemoryFile::~MemoryFile() = default;

bool MemoryFile::create(const char*) {
    errno = ENOSYS;
    return false;
}

bool MemoryFile::write(const unsigned char*, std::size_t) {
    errno = ENOSYS;
    return false;
}

std::string MemoryFile::path() const {
    return {};
}

void MemoryFile::keepForProcess() {}

}  // namespace quenlet::startup::platform
