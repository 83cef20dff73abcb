#include "windows/shell_version.h"

#include "windows/platform.h"

namespace quenlet::windows {

ShellVersionCaches& ProcessShellVersions() {
    static ShellVersionCaches caches;
    return caches;
}

std::uint32_t CachedShellVersion(std::uint32_t& cache) {
    if (cache == 0) cache = platform::ShellVersion();
    return cache;
}

}  // namespace quenlet::windows
