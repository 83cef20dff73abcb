// Loading an extension's initialisation routine from a shared library.
#include "startup/shared_extension.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/tcl_ref.h"
#include "startup/memory_file.h"

namespace quenlet::startup {

namespace {

// Routines found so far, by library path and symbol. A library is loaded once per process:
// interpreters in further threads that load it again get the same routine, not a second copy
// of the library (whose own process-wide state would then be split in two).
struct LoadedRoutines {
    std::mutex mutex;
    std::map<std::string, Tcl_PackageInitProc*> routines;
};

LoadedRoutines& Loaded() {
    static LoadedRoutines loaded;
    return loaded;
}

bool IsNativePath(Tcl_Obj* path) {
    const Tcl_Filesystem* fs = Tcl_FSGetFileSystemForPath(path);
    return fs != nullptr && fs->typeName != nullptr && std::strcmp(fs->typeName, "native") == 0;
}

enum class MemoryLoad { Loaded, Failed, Unsupported };

// Loads a library that lies in a virtual file system from a copy in memory, so that no
// temporary file (and no executable temporary directory) is needed. Unsupported where the
// platform has no memory files; then Tcl's own copy to a temporary file is the way left.
MemoryLoad LoadFromMemory(Tcl_Interp* interp, Tcl_Obj* path, const char* symbol, Tcl_PackageInitProc** proc) {
    platform::MemoryFile memory;
    const char* text = Tcl_GetString(path);
    const char* slash = std::strrchr(text, '/');
    if (!memory.create(slash != nullptr ? slash + 1 : text)) {
        if (errno == ENOSYS) return MemoryLoad::Unsupported;
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("couldn't load \"%s\": no memory file: %s", Tcl_GetString(path),
                                               Tcl_PosixError(interp)));
        return MemoryLoad::Failed;
    }
    ChannelOwner in(Tcl_FSOpenFileChannel(interp, path, "rb", 0));
    if (!in) return MemoryLoad::Failed;
    std::vector<unsigned char> block(65536);
    for (;;) {
        const int got = Tcl_Read(in.get(), reinterpret_cast<char*>(block.data()), static_cast<int>(block.size()));
        if (got < 0) {
            Tcl_SetObjResult(interp, Tcl_ObjPrintf("error reading \"%s\": %s", Tcl_GetString(path),
                                                   Tcl_PosixError(interp)));
            return MemoryLoad::Failed;
        }
        if (got == 0) break;
        if (!memory.write(block.data(), static_cast<std::size_t>(got))) {
            Tcl_SetObjResult(interp, Tcl_ObjPrintf("couldn't load \"%s\": %s", Tcl_GetString(path),
                                                   Tcl_PosixError(interp)));
            return MemoryLoad::Failed;
        }
    }
    in.close();
    const std::string memoryPath = memory.path();
    ObjRef loadPath(Tcl_NewStringObj(memoryPath.data(), static_cast<int>(memoryPath.size())));
    const char* symbols[] = {symbol, nullptr};
    Tcl_LoadHandle handle = nullptr;
    if (Tcl_LoadFile(interp, loadPath.get(), symbols, 0, proc, &handle) != TCL_OK) {
        return MemoryLoad::Failed;
    }
    memory.keepForProcess();
    return MemoryLoad::Loaded;
}

}  // namespace

Tcl_PackageInitProc* LoadExtensionInit(Tcl_Interp* interp, std::span<const char* const> candidates,
                                       const char* symbol) {
    for (const char* candidate : candidates) {
        if (candidate == nullptr || *candidate == '\0') continue;
        ObjRef path(Tcl_NewStringObj(candidate, -1));
        if (Tcl_FSAccess(path.get(), R_OK) != 0) continue;

        LoadedRoutines& loaded = Loaded();
        const std::string key = std::string(candidate) + '\n' + symbol;
        std::lock_guard lock(loaded.mutex);
        if (auto found = loaded.routines.find(key); found != loaded.routines.end()) return found->second;

        Tcl_PackageInitProc* proc = nullptr;
        MemoryLoad memory = MemoryLoad::Unsupported;
        if (!IsNativePath(path.get())) memory = LoadFromMemory(interp, path.get(), symbol, &proc);
        if (memory == MemoryLoad::Failed) return nullptr;
        if (memory == MemoryLoad::Unsupported) {
            const char* symbols[] = {symbol, nullptr};
            Tcl_LoadHandle handle = nullptr;
            if (Tcl_LoadFile(interp, path.get(), symbols, 0, &proc, &handle) != TCL_OK) return nullptr;
        }
        loaded.routines.emplace(key, proc);
        return proc;
    }
    Tcl_Obj* message = Tcl_ObjPrintf("cannot find the library that provides %s; looked for", symbol);
    for (const char* candidate : candidates) {
        if (candidate != nullptr && *candidate != '\0') Tcl_AppendPrintfToObj(message, " \"%s\"", candidate);
    }
    Tcl_SetObjResult(interp, message);
    return nullptr;
}

}  // namespace quenlet::startup
