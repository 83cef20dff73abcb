# Builds the runtime: a copy of the bare executable with the core archive appended.
# Run by quenletsh at build time, with the source tree's lib folder on TCLLIBPATH:
#   quenletsh build_runtime.tcl OUTPUT BARE_EXECUTABLE CORE_LIST ?METHOD?
# CORE_LIST is a Tcl list of pairs: a file or directory on disk and the name (or, for a
# directory, the prefix) it gets in the archive. Every member is flagged core; the last pair
# must be boot.tcl, which closes the core. METHOD (zlib, lzma or none) stores every member that
# way. Without it each member gets the method of the first pattern in `methods` that its name
# matches.

lassign $argv output bare coreList method
quenlet::loadStowage
package require stowage::balefile

# The core's scripts, message catalogues and images are read at every start, or may be:
# deflated, they decode fastest. What is large and read seldom or never at start takes LZMA,
# which stores it in about a third less room (Tcl's encoding tables, its time-zone database,
# the shared libraries of the extensions loaded on demand).
set methods {
    lib/tcl/encoding/* lzma
    lib/tcl/tzdata/*   lzma
    *.so               lzma
    *.dll              lzma
    *                  zlib
}
# Parts of the script libraries that no program runs: Tk's demonstrations (the widget tour)
# and the C source of Tk's own shell, which the Windows sources keep beside its scripts.
set leftOut {
    lib/tk/demos/*
    *.c
}

proc memberMethod {name} {
    global method methods
    if {$method ne ""} {
        return $method
    }
    foreach {pattern chosen} $methods {
        if {[string match $pattern $name]} {
            return $chosen
        }
    }
}

proc leftOut {name} {
    foreach pattern $::leftOut {
        if {[string match $pattern $name]} {
            return 1
        }
    }
    return 0
}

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
    set handle [stowage::balefile::create $chan -level 9 -corefile 1]
    foreach {source name} $corePairs {
        if {[file isdirectory $source]} {
            set members [::stowage::FollowedTreeMembers $source [string trim $name /]]
        } else {
            set members [list $source $name file]
        }
        foreach {file member type} $members {
            if {$type ne "file" || [leftOut $member]} continue
            stowage::balefile::add $handle $file -name $member -method [memberMethod $member]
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
