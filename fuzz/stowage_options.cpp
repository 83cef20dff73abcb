// Fuzz target: the option lists of the addfile commands. The first byte chooses the
// writer (tar, ZIP, bale stored, bale zlib); the rest is the options argument, as text
// that may or may not be a well-formed list. Each input adds one small file to a fresh
// archive file. A failing call must leave a message and must not have written anything.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/tcl_ref.h"
#include "fuzz_interp.h"
#include "stowage/stowage.h"

namespace {

using quenlet::ObjRef;
using quenlet::fuzz::Fail;

constexpr const char* kCommands[] = {"stowage::tar::addfile", "stowage::zip::addfile",
                                     "stowage::bale::none::addfile", "stowage::bale::zlib::addfile"};

void Register(Tcl_Interp* interp) {
    Tcl_Eval(interp, "namespace eval ::stowage {}");
    Stowage_Init(interp);
}

std::string InputFile() {
    static const std::string path = [] {
        std::string text;
        for (int i = 0; text.size() < 3000; ++i) text += "line " + std::to_string(i) + " of the input file\n";
        return quenlet::fuzz::WriteScratch("input.txt", reinterpret_cast<const std::uint8_t*>(text.data()),
                                           text.size());
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Tcl_Interp* interp = quenlet::fuzz::Interp(Register, nullptr);
    if (size < 1) return 0;
    const char* command = kCommands[data[0] % 4];
    const std::string options(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string archivePath = quenlet::fuzz::ScratchDir() + "/archive.out";

    Tcl_Channel chan = Tcl_OpenFileChannel(interp, archivePath.c_str(), "w", 0644);
    if (!chan) Fail("cannot open the archive file", archivePath);
    Tcl_SetChannelOption(nullptr, chan, "-translation", "binary");
    Tcl_RegisterChannel(interp, chan);
    const std::string chanName = Tcl_GetChannelName(chan);
    Tcl_SetVar2(interp, "::stowage::h:info", "headers", "", TCL_GLOBAL_ONLY);
    Tcl_SetVar2(interp, "::stowage::h:info", "nitems", "0", TCL_GLOBAL_ONLY);

    Tcl_Obj* objv[5] = {Tcl_NewStringObj(command, -1), Tcl_NewStringObj("h", -1),
                        Tcl_NewStringObj(chanName.c_str(), -1), Tcl_NewStringObj(InputFile().c_str(), -1),
                        Tcl_NewStringObj(options.data(), static_cast<int>(options.size()))};
    for (Tcl_Obj* word : objv) Tcl_IncrRefCount(word);
    const int rc = Tcl_EvalObjv(interp, 5, objv, TCL_EVAL_GLOBAL);
    const std::string result = Tcl_GetStringResult(interp);
    for (Tcl_Obj* word : objv) Tcl_DecrRefCount(word);

    const Tcl_WideInt written = Tcl_Tell(chan);
    Tcl_UnregisterChannel(interp, chan);
    Tcl_UnsetVar(interp, "::stowage::h:info", TCL_GLOBAL_ONLY);
    if (rc != TCL_OK) {
        if (result.empty()) Fail("addfile failed without a message", options);
        struct stat st {};
        if (stat(archivePath.c_str(), &st) == 0 && st.st_size != 0) {
            Fail("a failed addfile wrote to the archive",
                 std::string(command) + " " + options + " -> " + result);
        }
    } else if (written <= 0) {
        Fail("addfile succeeded and wrote nothing", std::string(command) + " " + options);
    }
    return 0;
}
