// What the Tcl-driven fuzz targets share: one interpreter per process, a scratch
// directory in memory for the bytes under test, and Tcl procedures that walk a mounted
// archive the way a script would (stat, glob, read every member, seek) while checking
// what must hold for any input.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace quenlet::fuzz {

// The interpreter of the process, created at the first call: Tcl without Tk and without
// its script library, with `register` run once to create the commands under test, the
// walking procedures of fuzz_interp.cpp, and `script` evaluated after them.
Tcl_Interp* Interp(void (*register_)(Tcl_Interp*), const char* script);

// A directory for scratch files, in /dev/shm when it exists; removed at exit.
const std::string& ScratchDir();

// Writes `size` bytes to ScratchDir()/name and returns the path.
std::string WriteScratch(const char* name, const std::uint8_t* data, std::size_t size);

// Evaluates `script` (a command list built by the caller); a Tcl error is a finding:
// the harness catches every error it expects, so an uncaught one means a command
// failed where it must not. Prints the error and aborts.
void EvalOrDie(Tcl_Interp* interp, Tcl_Obj* command);

// Writes the input to ScratchDir()/name and evaluates `procedure` with that path as its
// one argument, through EvalOrDie.
void EvalOnScratchFile(Tcl_Interp* interp, const char* procedure, const char* name, const std::uint8_t* data,
                       std::size_t size);

// Reports a finding and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what, const std::string& detail);

}  // namespace quenlet::fuzz
