// A GUID written as UuidToString writes it: 36 characters, lower-case hexadecimal in
// groups of 8, 4, 4, 4 and 12 separated by hyphens.
#pragma once

#include <string>

#include "windows/platform.h"

namespace quenlet::windows {

std::string GuidText(const Guid& guid);

}  // namespace quenlet::windows
