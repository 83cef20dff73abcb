// Fuzz target: the bytes of a bale host file, mounted through balevfs::mount as the
// start-up does (first pass with an info array, stopping after "splash.tcl", then the
// rest), walked without and with a password, unmounted, and mounted once more without
// an info array. Nothing may stay mounted after an input.
#include <cstddef>
#include <cstdint>

#include "balevfs/balevfs.h"
#include "fuzz_interp.h"

namespace {

constexpr const char* kScript = R"tcl(
proc ::fuzz::bale {host} {
    balevfs::setPassword ""
    unset -nocomplain ::fuzz::info
    set rc [catch {balevfs::mount -infoarray ::fuzz::info $host /fz} result]
    set passes 1
    while {$rc == 16777215} {
        # Stopped after a "splash.tcl": what is mounted so far is usable already.
        fuzz::walk /fz 0 1
        set rc [catch {balevfs::mount $host /fz} result]
        if {[incr passes] > 256} {
            fuzz::fail "more mount passes than records"
        }
    }
    if {$rc == 0} {
        if {$result ne "/fz"} {
            fuzz::fail "mount returned \"$result\""
        }
        catch {balevfs::mount $host}
        catch {balevfs::mount}
        catch {file volumes}
        catch {glob -nocomplain -directory / f*}
        fuzz::walk /fz 0 1
        balevfs::setPassword secret
        fuzz::walk /fz 0 1
        balevfs::setPassword ""
        fuzz::unmountHolding balevfs::unmount /fz
    } elseif {$rc == 1} {
        if {![catch {balevfs::unmount /fz}]} {
            fuzz::fail "a failed mount left a mount behind: $result"
        }
    } else {
        fuzz::fail "mount returned code $rc: $result"
    }
    fuzz::expectGone /fz

    # The same bytes in one pass without an info array.
    set rc [catch {balevfs::mount $host /fz2} result]
    while {$rc == 16777215 && [incr passes -1] > 0} {
        set rc [catch {balevfs::mount -infoarray ::fuzz::info $host /fz2} result]
    }
    catch {glob -nocomplain -directory /fz2 *}
    catch {balevfs::unmount /fz2}
    fuzz::expectGone /fz2
    unset -nocomplain ::fuzz::info
}
)tcl";

void Register(Tcl_Interp* interp) {
    if (Balevfs_Init(interp) != TCL_OK) quenlet::fuzz::Fail("Balevfs_Init failed", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenlet::fuzz;
    Tcl_Interp* interp = Interp(Register, kScript);
    EvalOnScratchFile(interp, "fuzz::bale", "host.bale", data, size);
    return 0;
}
