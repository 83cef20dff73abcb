// The stored-name rule of the tar and bale writers.
#pragma once

#include <string_view>

namespace quenlet::stowage {

// Drops a drive prefix ("C:") and then one leading "/". Backslashes are left alone.
std::string_view StowageNormaliseName(std::string_view name);

}  // namespace quenlet::stowage
