// Fuzz target: the bytes of a ZIP archive, mounted with zvfs::mount, walked (stat, glob,
// read and seek every member), unmounted. Nothing may stay mounted after an input. A
// member read to its end delivers exactly its size (the central directory's), and a
// member refused at open is refused for a reason the reader has.
#include <cstddef>
#include <cstdint>

#include "fuzz_interp.h"
#include "zvfs/zvfs.h"

namespace {

constexpr const char* kScript = R"tcl(
# A member is refused at open only for what the reader cannot decode, with the reason
# after the path; the refusal does not depend on when it is asked.
proc ::fuzz::openFailed {path message} {
    set prefix "cannot open \"$path\": "
    if {![string match "cannot open *" $message]} {
        return
    }
    if {[string first $prefix $message] != 0} {
        fuzz::fail "refusal of $path names another path: $message"
    }
    set reason [string range $message [string length $prefix] end]
    if {$reason ne "encrypted ZIP member, not supported" &&
        !([regexp {^unsupported compression method (\d+)$} $reason -> method] && $method != 0 && $method != 8)} {
        fuzz::fail "refusal of $path for no reason the reader has: $message"
    }
    if {![catch {open $path r} chan]} {
        close $chan
        fuzz::fail "$path was refused once and opened the second time"
    } elseif {$chan ne $message} {
        fuzz::fail "$path was refused for two reasons: $message / $chan"
    }
}

proc ::fuzz::zip {archive} {
    set rc [catch {zvfs::mount $archive /fz} result]
    if {$rc == 0} {
        if {$result ne "/fz"} {
            fuzz::fail "mount returned \"$result\""
        }
        if {[catch {zvfs::mount $archive /fz} again] || $again ne ""} {
            fuzz::fail "mounting twice at the same place gave \"$again\""
        }
        catch {zvfs::mount $archive}
        catch {zvfs::mount}
        catch {file volumes}
        catch {glob -nocomplain -directory / f*}
        fuzz::walk /fz 0 1
        fuzz::unmountHolding zvfs::unmount /fz
    } elseif {![catch {zvfs::unmount /fz}]} {
        fuzz::fail "a failed mount left a mount behind: $result"
    }
    fuzz::expectGone /fz
}
)tcl";

void Register(Tcl_Interp* interp) {
    Zvfs_PackageInit(interp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenlet::fuzz;
    Tcl_Interp* interp = Interp(Register, kScript);
    EvalOnScratchFile(interp, "fuzz::zip", "archive.zip", data, size);
    return 0;
}
