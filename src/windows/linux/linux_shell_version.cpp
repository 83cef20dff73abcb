// The shell version the Linux layer reports, and its drive-root separator.
#include <cstdlib>

#include "windows/dll_version.h"
#include "windows/platform.h"

namespace quenlet::windows::platform {

const char kRootSeparator = '/';

// Linux reports shell version 6.0: Unicode links and all folder words. Tests set
// QUENLET_TEST_SHELL_VERSION (for example "4.71", or "0" for an unreadable version) to
// exercise the paths of an older shell; the variable changes nothing else.
std::uint32_t ShellVersion() {
    if (const char* forced = std::getenv("QUENLET_TEST_SHELL_VERSION")) {
        auto version = ParseVersionText(forced);
        return version ? PackVersion(*version) : 0;
    }
    return 0x60000;
}

}  // namespace quenlet::windows::platform
