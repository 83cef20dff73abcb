/*
 * Converts text between Tcl's UTF-8, the ANSI code page and UTF-16, always passing through UTF-16.
 * Tcl-side text goes through Tcl's Windows helpers into a DString. Code-page bytes go through
 * MultiByteToWideChar and WideCharToMultiByte, each called twice: once to size the result, once to
 * fill it. HresultText gives Tcl's POSIX wording for common Win32 file errors and otherwise the
 * system's own message, always led by the hex code.
 */
#include "windows/win32/text.h"

#include <tcl.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "common/tcl_ref.h"

namespace quenlet::windows::win32_layer {
namespace {

// A first call that writes nothing gives the length; the second fills exactly that many units.
// Empty input or a failed sizing gives an empty string.
std::u16string Utf16FromCodePage(UINT codePage, std::string_view bytes) {
    if (bytes.empty()) return {};
    int units = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (units <= 0) return {};
    std::u16string text(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                        reinterpret_cast<wchar_t*>(text.data()), units);
    return text;
}

// The DString holds the UTF-16 units as bytes, and its length counts bytes, hence the division by
// sizeof(char16_t).
std::u16string Utf16FromTcl(std::string_view text) {
    DString wide;
    Tcl_WinUtfToTChar(text.data(), static_cast<int>(text.size()), wide.get());
    return std::u16string(reinterpret_cast<const char16_t*>(wide.value()),
                          static_cast<std::size_t>(wide.length()) / sizeof(char16_t));
}

// Win32 error codes with a POSIX counterpart, as Tcl reports them for its own file calls.
struct ErrnoOf {
    DWORD win32;
    int posix;
};
// HresultText scans this table from the start. Several Win32 codes share one POSIX code; for
// example, both ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND give ENOENT.
constexpr ErrnoOf kErrnoOf[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},   {ERROR_PATH_NOT_FOUND, ENOENT},   {ERROR_INVALID_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},     {ERROR_INVALID_DRIVE, ENOENT},    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES}, {ERROR_LOCK_VIOLATION, EACCES},  {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_DISK_FULL, ENOSPC},        {ERROR_HANDLE_DISK_FULL, ENOSPC}, {ERROR_NOT_READY, EIO},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
};

}  // namespace

std::u16string Utf16FromAnsi(std::string_view ansi) {
    return Utf16FromCodePage(CP_ACP, ansi);
}

// Windows converts to the ANSI code page only from UTF-16, hence the two steps. Empty input, or a
// conversion that fails, gives an empty string.
std::string AnsiFromTcl(std::string_view text) {
    std::u16string wide = Utf16FromTcl(text);
    if (wide.empty()) return {};
    const wchar_t* units = reinterpret_cast<const wchar_t*>(wide.data());
    int bytes = WideCharToMultiByte(CP_ACP, 0, units, static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string ansi(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, units, static_cast<int>(wide.size()), ansi.data(), bytes, nullptr, nullptr);
    return ansi;
}

std::string TclFromAnsi(std::string_view ansi) {
    std::u16string wide = Utf16FromAnsi(ansi);
    if (wide.empty()) return {};
    DString text;
    // The length is given in bytes: two per UTF-16 unit.
    Tcl_WinTCharToUtf(reinterpret_cast<const TCHAR*>(wide.data()), static_cast<int>(wide.size() * sizeof(char16_t)),
                      text.get());
    return std::string(text.value(), static_cast<std::size_t>(text.length()));
}

std::string HresultText(long hresult) {
    const HRESULT hr = static_cast<HRESULT>(hresult);
    // Only HRESULTs that wrap a Win32 error are matched against the table, using their low 16
    // bits. An access-denied Win32 error wrapped this way yields Tcl's EACCES text.
    if (HRESULT_FACILITY(hr) == FACILITY_WIN32) {
        for (const ErrnoOf& entry : kErrnoOf) {
            if (entry.win32 == static_cast<DWORD>(HRESULT_CODE(hr))) return Tcl_ErrnoMsg(entry.posix);
        }
    }
    char* message = nullptr;
    // The system allocates the buffer itself, hence the LocalFree below; a length of 0 means it
    // has no text for this code.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<char*>(&message), 0, nullptr);
    char code[24];
    // Always eight zero-padded hex digits, so a code of 0x5 reads "error 0x00000005".
    std::snprintf(code, sizeof code, "error 0x%08lx", static_cast<unsigned long>(hr));
    std::string text = code;
    if (length > 0 && message) {
        std::string_view said(message, length);
        // System messages end with a period and a line break; trimming them lets the message
        // follow the code cleanly, and a message that trims to nothing adds no colon.
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ' ||
                                 said.back() == '.')) {
            said.remove_suffix(1);
        }
        if (!said.empty()) text.append(": ").append(TclFromAnsi(said));
    }
    if (message) LocalFree(message);
    return text;
}

}  // namespace quenlet::windows::win32_layer
