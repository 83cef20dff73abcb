// Special folders from the shell: the folder's item list, its file-system path in the ANSI
// code page, the list freed again.
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include "windows/platform.h"
#include "windows/win32/text.h"

namespace quenlet::windows::platform {

std::optional<std::string> SpecialFolderPath(int csidl) {
    LPITEMIDLIST items = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &items)) || items == nullptr) return std::nullopt;
    char path[MAX_PATH] = {};
    const bool found = SHGetPathFromIDListA(items, path) != FALSE;
    CoTaskMemFree(items);
    // A virtual folder has no file-system path; some shells (Wine's) still answer with the
    // folder's parsing name, "::{CLSID}", which no file call takes.
    if (!found || (path[0] == ':' && path[1] == ':')) return std::nullopt;
    return win32_layer::TclFromAnsi(path);
}

}  // namespace quenlet::windows::platform
