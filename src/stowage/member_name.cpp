#include "stowage/member_name.h"

namespace quenlet::stowage {

std::string_view StowageNormaliseName(std::string_view name) {
    if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
    if (!name.empty() && name.front() == '/') name.remove_prefix(1);
    return name;
}

}  // namespace quenlet::stowage
