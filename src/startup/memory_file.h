// Files that live in memory only, for loading a shared library whose bytes come from the
// runtime's archive without writing them to a temporary file first (a temporary directory
// mounted noexec cannot hold a library to load). One implementation per platform.
#pragma once

#include <cstddef>
#include <string>

namespace quenlet::startup::platform {

// An anonymous file in memory that the dynamic loader can open by `path()`. Closed when the
// owner goes; a library loaded from it stays loaded.
class MemoryFile {
public:
    MemoryFile() = default;
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile();

    // Creates the file; `name` only labels it. Returns false with errno set on failure; errno is
    // ENOSYS where the platform (or the running kernel) has no such files.
    bool create(const char* name);
    // Appends bytes; false with errno set on failure.
    bool write(const unsigned char* data, std::size_t count);
    // The path under which the loader finds the file.
    std::string path() const;
    // Keeps the file open for the rest of the process. A library loaded from it must keep its
    // path: the loader knows loaded libraries by path, and a path that a later memory file
    // could take again would make it hand out this library for that one.
    void keepForProcess();

private:
    int descriptor_ = -1;
};

}  // namespace quenlet::startup::platform
