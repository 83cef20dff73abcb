/*
 * Hands out the process's single pair of shell-version caches and fills a cache from the platform
 * whenever it still reads 0.
 */
#include "windows/shell_version.h"

#include "windows/platform.h"

namespace quenlet::windows {

ShellVersionCaches& ProcessShellVersions() {
    static ShellVersionCaches caches;
    return caches;
}

std::uint32_t CachedShellVersion(std::atomic<std::uint32_t>& cache) {
    std::uint32_t version = cache.load();
    if (version == 0) {
        version = platform::ShellVersion();
        cache.store(version);
    }
    return version;
}

}  // namespace quenlet::windows
