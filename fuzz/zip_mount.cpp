// Fuzz target: the bytes of a ZIP archive, mounted with zvfs::mount, walked (stat, glob,
// read and seek every member), unmounted. Nothing may stay mounted after an input.
#include <cstddef>
#include <cstdint>

#include "fuzz_interp.h"
#include "zvfs/zvfs.h"

namespace {

constexpr const char* kScript = R"tcl(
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
        fuzz::walk /fz 0 0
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
