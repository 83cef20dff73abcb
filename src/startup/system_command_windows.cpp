// "system" on Windows, with TclX's contract: the command interpreter that COMSPEC names (else
// cmd.exe) runs the text with /c, sharing this process's standard handles; the caller waits
// and gets the exit code.
#include <windows.h>

#include <tcl.h>

#include <string>

#include "common/tcl_ref.h"
#include "startup/system_command.h"

// Tcl's conversion of a Win32 error code to errno (exported by the static Tcl library).
extern "C" void TclWinConvertError(DWORD errorCode);

namespace quenlet::startup::platform {

namespace {

std::wstring Wide(const char* utf8) {
    DString wide;
    Tcl_WinUtfToTChar(utf8, -1, wide.get());
    return std::wstring(reinterpret_cast<const wchar_t*>(wide.value()),
                        static_cast<std::size_t>(wide.length()) / sizeof(wchar_t));
}

// The interpreter to run: COMSPEC when it is set and not empty, else cmd.exe (found on the
// search path by CreateProcess).
std::wstring CommandInterpreter() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableW(L"COMSPEC", buffer, MAX_PATH + 1);
    if (length > 0 && length <= MAX_PATH) return std::wstring(buffer, length);
    return L"cmd.exe";
}

class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

int Fail(Tcl_Interp* interp, const char* what, const std::wstring& program) {
    TclWinConvertError(GetLastError());
    DString name;
    Tcl_WinTCharToUtf(reinterpret_cast<const TCHAR*>(program.c_str()), -1, name.get());
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s \"%s\": %s", what, name.value(), Tcl_PosixError(interp)));
    return TCL_ERROR;
}

}  // namespace

int RunSystemCommand(Tcl_Interp* interp, const char* command, int* exitCode) {
    const std::wstring interpreter = CommandInterpreter();
    std::wstring line = L"\"" + interpreter + L"\" /c " + Wide(command);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        return Fail(interp, "couldn't run", interpreter);
    }
    OwnedHandle processHandle(process.hProcess);
    OwnedHandle threadHandle(process.hThread);
    DWORD code = 0;
    if (WaitForSingleObject(processHandle.get(), INFINITE) == WAIT_FAILED ||
        !GetExitCodeProcess(processHandle.get(), &code)) {
        return Fail(interp, "couldn't wait for", interpreter);
    }
    *exitCode = static_cast<int>(code);
    return TCL_OK;
}

}  // namespace quenlet::startup::platform
