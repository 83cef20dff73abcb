// Whether the host system has anything by a name (a file, a directory, a link, even a dangling
// one), asked of the operating system directly: the readers ask while Tcl is still choosing
// the file system for the path, where asking Tcl would come back to them. The name is Tcl's
// text (UTF-8): passed as it is on POSIX systems, as UTF-16 on Windows.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace quenlet::vfs {

inline bool HostHasPath(const std::string& path) {
#ifdef _WIN32
    const int units = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (units <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), units);
    return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
#endif
}

}  // namespace quenlet::vfs
