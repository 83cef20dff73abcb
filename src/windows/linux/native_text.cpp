/*
 * Converts text between Tcl's UTF-8 and the system encoding using Tcl's external-encoding DString
 * calls with a null encoding, which selects Tcl's system encoding. NativeFileName first turns
 * UTF-16 into UTF-8 and then converts that.
 */
#include "windows/linux/native_text.h"

#include <tcl.h>

#include "common/tcl_ref.h"
#include "windows/linux/ansi_text.h"

namespace quenlet::windows::linux_layer {

std::string ToNative(std::string_view text) {
    DString native;
    // The length is passed explicitly, so the input need not be NUL-terminated and embedded NULs
    // are converted too.
    Tcl_UtfToExternalDString(nullptr, text.data(), static_cast<int>(text.size()), native.get());
    return std::string(native.value(), static_cast<std::size_t>(native.length()));
}

std::string FromNative(std::string_view native) {
    DString text;
    Tcl_ExternalToUtfDString(nullptr, native.data(), static_cast<int>(native.size()), text.get());
    return std::string(text.value(), static_cast<std::size_t>(text.length()));
}

std::string NativeFileName(std::u16string_view name) {
    return ToNative(Utf16ToUtf8(name));
}

}  // namespace quenlet::windows::linux_layer
