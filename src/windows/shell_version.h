// The two process-wide caches of the shell's version: one for createShortcut, one for
// getFolder. Each holds the packed version, 0 until it has been read, and is read
// again on every use while it is still 0. Atomic: interpreters in several threads share them.
#pragma once

#include <atomic>
#include <cstdint>

namespace quenlet::windows {

// Packed version 5.0: from here on the shell has the Unicode shell link and the full
// folder table.
constexpr std::uint32_t kShellVersion5 = 0x50000;

struct ShellVersionCaches {
    std::atomic<std::uint32_t> createShortcut{0};
    std::atomic<std::uint32_t> getFolder{0};
};

// The caches of the process.
ShellVersionCaches& ProcessShellVersions();

// Returns the cached version, reading the shell's version first while the cache is 0.
std::uint32_t CachedShellVersion(std::atomic<std::uint32_t>& cache);

}  // namespace quenlet::windows
