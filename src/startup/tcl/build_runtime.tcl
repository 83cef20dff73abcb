# Builds the runtime: a copy of the bare executable with the core archive appended.
# Run by quenletsh at build time, with the source tree's lib folder on TCLLIBPATH:
#   quenletsh build_runtime.tcl OUTPUT BARE_EXECUTABLE CORE_LIST ?METHOD?
# CORE_LIST is a Tcl list of pairs: a file or directory on disk and the name (or, for a
# directory, the prefix) it gets in the archive. Every member is flagged core; the last pair
# must be boot.tcl, which closes the core. METHOD (zlib, lzma or none; zlib when not given)
# stores the core's members.

lassign $argv output bare coreList method
if {$method eq ""} { set method zlib }
quenlet::loadStowage
package require stowage::balefile

set listChan [open $coreList r]
set corePairs [read $listChan]
close $listChan

set partial $output.partial
file delete -force $partial
set chan [open $partial {WRONLY CREAT TRUNC BINARY}]
try {
    set bareChan [open $bare rb]
    fcopy $bareChan $chan
    close $bareChan
    set handle [stowage::balefile::create $chan -method $method -level 9 -corefile 1]
    foreach {source name} $corePairs {
        if {[file isdirectory $source]} {
            stowage::balefile::addtree $handle $source -prefix $name
        } else {
            stowage::balefile::add $handle $source -name $name
        }
    }
    stowage::balefile::finish $handle
    close $chan
} on error {message info} {
    catch {close $chan}
    file delete -force $partial
    return -options $info $message
}
file attributes $partial -permissions 0755
file rename -force $partial $output
