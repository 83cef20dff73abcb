// Texts between Tcl and the kernel: Tcl holds UTF-8, the kernel's file names are in
// the system encoding (Tcl's own choice of it, so that names agree with Tcl's file
// commands).
#pragma once

#include <string>
#include <string_view>

namespace quenlet::windows::linux_layer {

// Tcl text to a native file name.
std::string ToNative(std::string_view text);

// A native file name to Tcl text.
std::string FromNative(std::string_view native);

// UTF-16 (as the commands pass file names to the layer) to a native file name.
std::string NativeFileName(std::u16string_view name);

}  // namespace quenlet::windows::linux_layer
