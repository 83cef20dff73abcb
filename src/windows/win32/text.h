// Texts between Tcl and the Win32 ANSI and Unicode calls. Tcl holds UTF-8; the "A" calls
// take and give bytes of the ANSI code page; the shell-link and file calls take UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace quenlet::windows::win32_layer {

// Bytes of the ANSI code page to UTF-16 (MultiByteToWideChar with CP_ACP).
std::u16string Utf16FromAnsi(std::string_view ansi);

// Tcl text to bytes of the ANSI code page; characters the code page lacks become the
// system's default character.
std::string AnsiFromTcl(std::string_view text);

// Bytes of the ANSI code page to Tcl text.
std::string TclFromAnsi(std::string_view ansi);

// The message for a failed HRESULT: Tcl's POSIX texts for the file errors that have one
// ("no such file or directory", "permission denied", ...), else the system's own text.
std::string HresultText(long hresult);

}  // namespace quenlet::windows::win32_layer
