// The shell's version: what shell32.dll says of itself through QueryDllVersion.
#include <cstdlib>

#include "windows/dll_version.h"
#include "windows/platform.h"

namespace quenlet::windows::platform {

// Tests set QUENLET_TEST_SHELL_VERSION (for example "4.71", or "0" for an unreadable
// version) to take the paths of an older shell, as on Linux; the variable changes nothing
// else.
std::uint32_t ShellVersion() {
    if (const char* forced = std::getenv("QUENLET_TEST_SHELL_VERSION")) {
        auto version = ParseVersionText(forced);
        return version ? PackVersion(*version) : 0;
    }
    return QueryDllVersion("shell32.dll");
}

}  // namespace quenlet::windows::platform
