/*
 * Sets up the Tcl side that the fuzz targets share: one interpreter per process, built at the
 * first Interp call. It gets the fuzz::fail command, the target's commands, the walking procedures
 * and the target's own script, in that order. WriteScratch writes each input to a file in a
 * per-process scratch directory, and EvalOnScratchFile hands that file to a Tcl procedure.
 * EvalOrDie treats any error that reaches the top level as a finding. Findings go through Fail,
 * which prints and aborts so libFuzzer keeps the input, and an exit handler removes the scratch
 * directory.
 */
#include "fuzz_interp.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/tcl_ref.h"

namespace quenlet::fuzz {

namespace {

// Walks a mounted directory tree as a script would. Every member is opened, read to its
// end in blocks, read again through a one-byte channel buffer, and repositioned; what a
// member delivers must not depend on how it is read. Errors of the reader are expected
// for malformed input and are caught; broken invariants call fuzz::fail.
constexpr const char* kWalkScript = R"tcl(
namespace eval ::fuzz {
    # Members up to this size are kept in memory for the repositioning checks.
    variable keep 262144
    # No member of an input of a few kilobytes decodes to this much.
    variable cap 268435456
    # The process's directory stays where libFuzzer started: it reads its corpus from there.
    variable cwd [pwd]
}

# Reads a channel to its end in blocks. Returns {complete total data}: complete is 1 when
# the end was reached without a read error; data holds the bytes while they fit in keep.
proc ::fuzz::drain {chan} {
    variable keep
    variable cap
    set data ""
    set total 0
    while 1 {
        if {[catch {read $chan 65536} block]} {
            return [list 0 $total $data]
        }
        set n [string length $block]
        if {$n == 0} {
            return [list 1 $total $data]
        }
        incr total $n
        if {$total <= $keep} {
            append data $block
        }
        if {$total > $cap} {
            fuzz::fail "a member decoded to more than $cap bytes"
        }
    }
}

proc ::fuzz::expectSame {what got want} {
    if {$got ne $want} {
        fuzz::fail "$what: [string length $got] bytes differ from the [string length $want] read in one pass"
    }
}

# With exactSize, a member read to its end must have delivered exactly [file size];
# otherwise what it delivered is taken as its size.
proc ::fuzz::member {path exactSize} {
    variable keep
    catch {file stat $path st}
    catch {file attributes $path}
    foreach attribute {-archive -compressedsize -crc -method -mount -offset -uncompressedsize} {
        catch {file attributes $path $attribute}
    }
    if {![catch {file attributes $path -offset 1}]} {
        fuzz::fail "setting an attribute of $path succeeded"
    }
    catch {file readable $path}
    catch {file executable $path}
    catch {file writable $path}
    catch {file system $path}
    catch {file mtime $path}
    # Mounts are read-only: writing and deleting are refused with EROFS.
    if {![catch {open $path w} chan]} {
        catch {close $chan}
        fuzz::fail "opening member $path for writing succeeded"
    } elseif {[lindex $::errorCode 1] ne "EROFS"} {
        fuzz::fail "opening member $path for writing: $chan ($::errorCode), not EROFS"
    }
    if {![catch {file delete $path}]} {
        fuzz::fail "deleting member $path succeeded"
    }
    if {[catch {file size $path} size]} {
        return
    }
    if {[catch {open $path r} chan]} {
        fuzz::openFailed $path $chan
        return
    }
    fconfigure $chan -translation binary
    if {![catch {puts -nonewline $chan x; flush $chan}]} {
        fuzz::fail "writing to member $path succeeded"
    }
    lassign [fuzz::drain $chan] complete total data
    if {!$complete} {
        catch {close $chan}
        return
    }
    if {!$exactSize} {
        set size $total
    } elseif {$total != $size} {
        fuzz::fail "member $path delivered $total bytes, its size is $size"
    }
    if {$total <= $keep} {
        set last [expr {$size > 0 ? $size - 1 : 0}]
        foreach {position length} [list [expr {$size / 2}] 100 0 10 $last 5 [expr {$size > 0 ? 1 : 0}] 7 $size 3] {
            if {[catch {seek $chan $position start} message]} {
                fuzz::fail "seek to $position of $size in $path failed: $message"
            }
            if {[catch {read $chan $length} block]} {
                fuzz::fail "read after seek to $position of $size in $path failed: $block"
            }
            fuzz::expectSame "$path at $position" $block \
                [string range $data $position [expr {$position + $length - 1}]]
        }
        seek $chan 0 end
        if {[tell $chan] != $size} {
            fuzz::fail "seek to the end of $path gave [tell $chan], size $size"
        }
        if {![catch {seek $chan [expr {$size + 1}] start}]} {
            fuzz::fail "seek past the end of $path succeeded"
        }
        catch {seek $chan -2 current}
        catch {seek $chan -1 end}
    }
    catch {close $chan}

    # The same bytes through the smallest channel buffer, so the member's reading routine
    # is asked for one byte at a time.
    if {$total <= $keep && ![catch {open $path r} chan]} {
        fconfigure $chan -translation binary -buffersize 1
        set head [expr {$size < 48 ? $size : 48}]
        if {[catch {read $chan $head} block]} {
            fuzz::fail "one-byte reads of $path failed: $block"
        }
        fuzz::expectSame "$path in one-byte reads" $block [string range $data 0 [expr {$head - 1}]]
        catch {close $chan}
    }
}

# Called with the path and the message when a member fails to open; a target that knows
# which refusals its format may give checks the message.
proc ::fuzz::openFailed {path message} {}

proc ::fuzz::walk {dir depth exactSize} {
    if {$depth > 48} {
        return
    }
    catch {glob -nocomplain -directory $dir -types f *}
    catch {glob -nocomplain -directory $dir -types d *}
    catch {glob -nocomplain -directory $dir -types {f d} *}
    catch {glob -nocomplain -directory $dir *.TXT}
    if {![catch {cd $dir}]} {
        cd $::fuzz::cwd
    }
    catch {glob -nocomplain -directory $dir -types {hidden l w} *}
    if {[catch {glob -nocomplain -directory $dir * .*} names]} {
        return
    }
    foreach path $names {
        if {[file isdirectory $path]} {
            fuzz::walk $path [expr {$depth + 1}] $exactSize
        } else {
            fuzz::member $path $exactSize
        }
    }
}

# Opens the first member found below a directory and returns {channel path}, or nothing.
proc ::fuzz::openAny {dir} {
    foreach path [glob -nocomplain -directory $dir -types f *] {
        if {![catch {open $path r} chan]} {
            fconfigure $chan -translation binary
            return [list $chan $path]
        }
    }
    return {}
}

# Unmounts with `{*}$unmount $mountPoint` while a member channel is open. The unmount
# must succeed; the held channel reads on (or fails cleanly), and its path, still holding
# the old entry, answers like a path that does not exist.
proc ::fuzz::unmountHolding {unmount mountPoint} {
    set held [fuzz::openAny $mountPoint]
    if {[catch {{*}$unmount $mountPoint} message]} {
        fuzz::fail "unmount after a good mount failed: $message"
    }
    if {![llength $held]} {
        return
    }
    lassign $held chan path
    catch {fuzz::drain $chan}
    catch {seek $chan 0}
    catch {read $chan 10}
    close $chan
    if {[file exists $path] || ![catch {file stat $path st}] || ![catch {open $path r} c]} {
        fuzz::fail "$path is still there after unmounting"
    }
    catch {file attributes $path}
}

# After an unmount, nothing of the mount may remain visible.
proc ::fuzz::expectGone {mountPoint} {
    if {[file exists $mountPoint] || [llength [glob -nocomplain -directory $mountPoint *]]} {
        fuzz::fail "$mountPoint is still visible after unmounting"
    }
}
)tcl";

// Implements fuzz::fail. The first argument, if there is one, becomes the finding's detail, and
// any further arguments are dropped. Fail does not return, so the command never yields a result to
// the script.
int FailCmd(ClientData, Tcl_Interp*, int objc, Tcl_Obj* const objv[]) {
    Fail("invariant broken", objc > 1 ? Tcl_GetString(objv[1]) : "");
}

// Runs as the exit handler. The error_code overload keeps a removal failure from throwing during
// exit, and such a failure is ignored.
void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchDir(), ignored);
}

}  // namespace

// The explicit flush puts the report on stderr before abort ends the process.
void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n==== fuzz finding: %s\n%s\n", what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

// Built once on the first call and cached for the life of the process. /dev/shm is preferred when
// it is a directory, otherwise TMPDIR, then /tmp. The process id keeps separate processes apart:
// pid 4242 under /tmp gives /tmp/quenlet-fuzz-4242. create_directories throws if the directory
// cannot be made.
const std::string& ScratchDir() {
    static const std::string dir = [] {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : nullptr;
        if (!base) base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        std::string path = std::string(base) + "/quenlet-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return dir;
}

std::string WriteScratch(const char* name, const std::uint8_t* data, std::size_t size) {
    std::string path = ScratchDir() + "/" + name;
    // trunc matters because the same name is rewritten for every input: a 10-byte input after a
    // 100-byte one must not keep the old tail.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // The stream state covers both a failed open and a failed write.
    if (!out) Fail("cannot write scratch file", path);
    return path;
}

// The command is evaluated at global level, so the procedure sees the global namespace and
// variables.
void EvalOrDie(Tcl_Interp* interp, Tcl_Obj* command) {
    ObjRef hold(command);
    if (Tcl_EvalObjEx(interp, command, TCL_EVAL_GLOBAL) != TCL_OK) {
        // errorInfo carries the Tcl stack trace of the error. When it is unset, the interpreter
        // result is reported instead.
        Tcl_Obj* info = Tcl_GetVar2Ex(interp, "errorInfo", nullptr, TCL_GLOBAL_ONLY);
        Fail("uncaught Tcl error", info ? Tcl_GetString(info) : Tcl_GetStringResult(interp));
    }
}

void EvalOnScratchFile(Tcl_Interp* interp, const char* procedure, const char* name, const std::uint8_t* data,
                       std::size_t size) {
    const std::string path = WriteScratch(name, data, size);
    // Building a list rather than a string keeps the path a single word, whatever characters it
    // holds, such as spaces or braces.
    Tcl_Obj* command = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, command, Tcl_NewStringObj(procedure, -1));
    Tcl_ListObjAppendElement(nullptr, command, Tcl_NewStringObj(path.c_str(), -1));
    EvalOrDie(interp, command);
}

// Only the first call builds the interpreter, and the lambda captures that call's register_ and
// script. Later calls get the same interpreter, and their arguments are ignored.
Tcl_Interp* Interp(void (*register_)(Tcl_Interp*), const char* script) {
    static Tcl_Interp* interp = [&] {
        // Initialises Tcl's process-wide state before the interpreter is created.
        Tcl_FindExecutable(nullptr);
        Tcl_Interp* created = Tcl_CreateInterp();
        ScratchDir();  // made before the exit handler that removes it is registered
        std::atexit(RemoveScratch);
        // fuzz::fail is the command the walking procedures call on a broken invariant, and it maps
        // to FailCmd.
        Tcl_CreateObjCommand(created, "fuzz::fail", FailCmd, nullptr, nullptr);
        register_(created);
        // The walking script runs first, so a target's script can redefine its procedures, such as
        // the empty ::fuzz::openFailed. A null script is skipped.
        for (const char* text : {kWalkScript, script}) {
            if (text && Tcl_EvalEx(created, text, -1, TCL_EVAL_GLOBAL) != TCL_OK) {
                // A harness script that fails is also a finding, reported with the interpreter
                // result.
                Fail("harness script failed", Tcl_GetStringResult(created));
            }
        }
        return created;
    }();
    return interp;
}

}  // namespace quenlet::fuzz
