// The platform layer on Windows: ::argv from the UTF-16 command line that GetCommandLineW
// gives, Tk's console window made at boot, and the fatal-error text in a message box.
#include <windows.h>

#include <tk.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/tcl_ref.h"
#include "startup/command_line.h"
#include "startup/platform.h"

namespace quenlet::startup::platform {

// The C runtime's and Tk's argument vectors come from the ANSI command line, whose code page
// cannot hold every character; ::argv is split again from the UTF-16 line, which can.
void SaveProcessArguments(int, char**) {}

Tcl_Obj* ProcessArgumentList() {
    const wchar_t* line = GetCommandLineW();
    std::u16string_view text(line != nullptr ? reinterpret_cast<const char16_t*>(line) : u"");
    const std::vector<std::u16string> words = SplitWideCommandLine(text);
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    // The first word is the program's name: ::argv0 says that.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::u16string& word = words[i];
        // Tcl 8.6 keeps characters as UTF-16 units, so each unit converts as it is (a pair
        // of surrogates stays a pair, as Tcl itself keeps characters beyond the first plane).
        static_assert(sizeof(Tcl_UniChar) == sizeof(char16_t));
        DString utf;
        Tcl_UniCharToUtfDString(reinterpret_cast<const Tcl_UniChar*>(word.data()), static_cast<int>(word.size()),
                                utf.get());
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(utf.value(), utf.length()));
    }
    return list;
}

// The console window Tk's Windows programs have: the standard channels of a GUI program go to
// it, and "console show" brings it up.
int CreateConsole(Tcl_Interp* interp) {
    return Tk_CreateConsoleWindow(interp);
}

void FatalErrorBox(const char* text) {
    // As on Linux, the text goes to standard error too, when the program has one (a GUI
    // program started from a console or with redirected handles): scripts and logs see it.
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        const std::string line = std::string("Fatal Error: ") + text + "\n";
        DWORD written = 0;
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBoxA(nullptr, text, "Fatal Error", MB_OK | MB_ICONHAND | MB_TASKMODAL | MB_SETFOREGROUND);
    ExitProcess(1);
}

}  // namespace quenlet::startup::platform
