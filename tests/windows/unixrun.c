/* unixrun.exe: runs a program of the Linux host from inside Wine, for the script suites that
 * make their fixtures with host tools (Python's standard library, GNU tar, unzip). Tcl's exec
 * on Windows starts Windows programs only; this one hands its arguments to Wine's
 * __wine_unix_spawnvp, which starts the host program with this process's standard handles
 * and waits for it.
 *
 *   unixrun.exe PROGRAM ARGS...   or a copy named PROGRAM.exe, which runs PROGRAM
 *
 * Arguments that are Windows paths with a drive letter ("Z:/tmp/x", "C:\users\...") reach
 * the host program as the host's paths. The host program's standard output and error go to
 * temporary files that are then copied to this process's own (the host program would
 * otherwise write to the Unix descriptors Wine was started with, not to the pipes of the
 * Windows program that called this one). Its standard input is what this process reads from a
 * pipe or a file, copied to a temporary file first, else /dev/null; it starts in this
 * process's current folder. Exit status: 0
 * when the program succeeded, 1 when it failed (Wine reports no more than that), 125 when
 * it could not be started. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

typedef LONG(CDECL* SpawnProc)(char* const argv[], int wait);
typedef char*(CDECL* UnixNameProc)(LPCWSTR dosName);

/* Wine 8's 32-bit __wine_unix_spawnvp returns with the caller's callee-saved registers (the
 * frame pointer among them) changed: call it with every register saved, the stack pointer
 * in a global. */
static void* g_savedStack;
static LONG CallSpawn(SpawnProc spawn, char** args) {
    LONG result;
    __asm__ volatile(
        "pushl %%ebp\n\t"
        "pushl %%ebx\n\t"
        "pushl %%esi\n\t"
        "pushl %%edi\n\t"
        "movl %%esp, %[saved]\n\t"
        "pushl $1\n\t"
        "pushl %[args]\n\t"
        "call *%[spawn]\n\t"
        "movl %[saved], %%esp\n\t"
        "popl %%edi\n\t"
        "popl %%esi\n\t"
        "popl %%ebx\n\t"
        "popl %%ebp\n\t"
        : "=a"(result), [saved] "+m"(g_savedStack)
        : [args] "c"(args), [spawn] "d"(spawn)
        : "memory", "cc");
    return result;
}

static void CopyToHandle(const wchar_t* name, HANDLE to) {
    HANDLE from = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (from == INVALID_HANDLE_VALUE) return;
    static char block[65536];
    DWORD got = 0, put = 0;
    while (ReadFile(from, block, sizeof block, &got, NULL) && got > 0) {
        for (DWORD done = 0; done < got; done += put) {
            if (!WriteFile(to, block + done, got - done, &put, NULL) || put == 0) {
                CloseHandle(from);
                return;
            }
        }
    }
    CloseHandle(from);
}

static void CopyFromHandle(HANDLE from, const wchar_t* name) {
    HANDLE to = CreateFileW(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (to == INVALID_HANDLE_VALUE) return;
    static char block[65536];
    DWORD got = 0, put = 0;
    while (ReadFile(from, block, sizeof block, &got, NULL) && got > 0) {
        if (!WriteFile(to, block, got, &put, NULL) || put != got) break;
    }
    CloseHandle(to);
}

static int IsDrivePath(const wchar_t* s) {
    return ((s[0] >= L'A' && s[0] <= L'Z') || (s[0] >= L'a' && s[0] <= L'z')) && s[1] == L':' &&
           (s[2] == L'/' || s[2] == L'\\');
}

static char* Utf8(const wchar_t* s) {
    int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, NULL, 0, NULL, NULL);
    char* out = malloc((size_t)n);
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out, n, NULL, NULL);
    return out;
}

int wmain(int argc, wchar_t** argv) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    SpawnProc spawn = (SpawnProc)(void*)GetProcAddress(ntdll, "__wine_unix_spawnvp");
    UnixNameProc unixName = (UnixNameProc)(void*)GetProcAddress(kernel32, "wine_get_unix_file_name");
    if (spawn == NULL || unixName == NULL) {
        fputs("unixrun.exe: not running under Wine\n", stderr);
        return 125;
    }
    /* The program: this copy's own name, or the first argument of unixrun.exe itself. */
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    wchar_t* base = wcsrchr(self, L'\\');
    base = base ? base + 1 : self;
    wchar_t* dot = wcsrchr(base, L'.');
    if (dot) *dot = L'\0';
    int first = 1;
    /* sh -c 'cd CWD && exec "$0" "$@" <IN >OUT 2>ERR' PROGRAM ARGS... */
    wchar_t dir[MAX_PATH], inName[MAX_PATH], outName[MAX_PATH], errName[MAX_PATH], cwd[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    if (!GetTempFileNameW(dir, L"urn", 0, inName) || !GetTempFileNameW(dir, L"urn", 0, outName) ||
        !GetTempFileNameW(dir, L"urn", 0, errName)) {
        fputs("unixrun.exe: no temporary file\n", stderr);
        return 125;
    }
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD inputType = input != NULL && input != INVALID_HANDLE_VALUE ? GetFileType(input) : FILE_TYPE_UNKNOWN;
    int withInput = inputType == FILE_TYPE_PIPE || inputType == FILE_TYPE_DISK;
    if (withInput) CopyFromHandle(input, inName);
    GetCurrentDirectoryW(MAX_PATH, cwd);
    char* cwdUnix = unixName(cwd);
    char* inUnix = withInput ? unixName(inName) : "/dev/null";
    char* outUnix = unixName(outName);
    char* errUnix = unixName(errName);
    if (!cwdUnix) cwdUnix = "/";
    char* script = malloc(strlen(cwdUnix) + strlen(inUnix) + strlen(outUnix) + strlen(errUnix) + 64);
    sprintf(script, "cd '%s' && exec \"$0\" \"$@\" <'%s' >'%s' 2>'%s'", cwdUnix, inUnix, outUnix, errUnix);
    char** args = calloc((size_t)argc + 5, sizeof(char*));
    int n = 0;
    args[n++] = "/bin/sh";
    args[n++] = "-c";
    args[n++] = script;
    if (_wcsicmp(base, L"unixrun") == 0) {
        if (argc < 2) {
            fputs("usage: unixrun.exe PROGRAM ?ARG...?\n", stderr);
            return 125;
        }
        args[n++] = Utf8(argv[1]);
        first = 2;
    } else {
        args[n++] = Utf8(base);
    }
    for (int i = first; i < argc; ++i) {
        char* unixPath = IsDrivePath(argv[i]) ? unixName(argv[i]) : NULL;
        args[n++] = unixPath ? unixPath : Utf8(argv[i]);
    }
    args[n] = NULL;
    fflush(stdout);
    fflush(stderr);
    LONG status = CallSpawn(spawn, args);
    CopyToHandle(outName, GetStdHandle(STD_OUTPUT_HANDLE));
    CopyToHandle(errName, GetStdHandle(STD_ERROR_HANDLE));
    DeleteFileW(inName);
    DeleteFileW(outName);
    DeleteFileW(errName);
    return status == 0 ? 0 : 1;
}
