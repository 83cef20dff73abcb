/* launch.exe: starts a program with a command line given byte for byte, so that tests control
 * exactly what GetCommandLineW returns in the child (Wine builds command lines from Unix
 * arguments with its own quoting). Usage: launch.exe FILE, where FILE holds the command line
 * in UTF-8. The child inherits the standard handles; the exit status is the child's. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fputs("usage: launch.exe FILE (the command line, in UTF-8)\n", stderr);
        return 125;
    }
    FILE* f = _wfopen(argv[1], L"rb");
    if (f == NULL) {
        fputs("launch.exe: cannot open the command-line file\n", stderr);
        return 125;
    }
    static char utf8[65536];
    size_t n = fread(utf8, 1, sizeof utf8 - 1, f);
    fclose(f);
    utf8[n] = '\0';
    static wchar_t line[65536];
    if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, line, 65536) == 0) {
        fputs("launch.exe: the command line is not UTF-8\n", stderr);
        return 125;
    }
    STARTUPINFOW si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    if (!CreateProcessW(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
        fprintf(stderr, "launch.exe: CreateProcess failed (%lu)\n", (unsigned long)GetLastError());
        return 125;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 125;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return (int)code;
}
