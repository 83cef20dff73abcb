// GUIDs from COM's generator.
#include <objbase.h>

#include <algorithm>

#include "windows/platform.h"

namespace quenlet::windows::platform {

// Copies COM's GUID into Guid field by field, and returns nullopt when CoCreateGuid fails, so a
// caller never gets a half-filled GUID.
std::optional<Guid> CreateGuid() {
    GUID made{};
    if (FAILED(CoCreateGuid(&made))) return std::nullopt;
    Guid guid;
    guid.data1 = made.Data1;
    guid.data2 = made.Data2;
    guid.data3 = made.Data3;
    std::copy(std::begin(made.Data4), std::end(made.Data4), guid.data4.begin());
    return guid;
}

}  // namespace quenlet::windows::platform
