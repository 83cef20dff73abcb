// Text conversions of the Linux layer. Its ANSI code page is Windows-1252, the code page
// of a Western-European Windows and the one link readers assume for ANSI strings.
#pragma once

#include <string>
#include <string_view>

namespace quenlet::windows::linux_layer {

// Windows-1252 bytes to UTF-16. The five bytes that the code page leaves undefined
// map to the code points of the same value, as Windows does.
std::u16string Cp1252ToUtf16(std::string_view bytes);

// UTF-16 to Windows-1252; characters the code page lacks become '?'.
std::string Utf16ToCp1252(std::u16string_view text);

// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD), for file names.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace quenlet::windows::linux_layer
