# Helpers shared by the zvfs suites. Archives are made at test time by Python's
# zipfile (tests/fixtures/zvfs_make.py) and by Info-ZIP zip.

namespace eval zvfstest {
    variable script [file join $::env(QUENLET_SOURCE) tests fixtures zvfs_make.py]
    variable python $::env(PYTHON)
    variable dir [file join $::env(QUENLET_BUILD) zvfs-test-[pid]]
    variable made
    array set made {}
    file mkdir $dir
}

# Path of a fixture archive of the given kind, made once per suite run.
proc zvfstest::archive {kind} {
    variable made
    variable dir
    variable script
    variable python
    if {![info exists made($kind)]} {
        set path [file join $dir $kind.zip]
        exec $python $script $kind $path
        set made($kind) $path
    }
    return $made($kind)
}

# The bytes of a member as Python's zipfile reads them.
proc zvfstest::expected {zip member} {
    variable dir
    variable script
    variable python
    set out [file join $dir expected.bin]
    exec $python $script extract $zip $member $out
    return [readFile $out]
}

proc zvfstest::python {args} {
    variable script
    variable python
    exec $python $script {*}$args
}

# All bytes of a file, binary.
proc zvfstest::readFile {path} {
    set f [open $path rb]
    try {
        return [read $f]
    } finally {
        close $f
    }
}

# Runs a script with the C library's time zone set to a POSIX TZ text.
proc zvfstest::withTimeZone {tz script} {
    set had [info exists ::env(TZ)]
    if {$had} { set old $::env(TZ) }
    set ::env(TZ) $tz
    try {
        uplevel 1 $script
    } finally {
        if {$had} { set ::env(TZ) $old } else { unset ::env(TZ) }
    }
}

# Relative paths of all files below a directory, sorted.
proc zvfstest::files {dir {prefix {}}} {
    set out {}
    foreach f [glob -nocomplain -tails -directory $dir -types f *] {
        lappend out $prefix$f
    }
    foreach d [glob -nocomplain -tails -directory $dir -types d *] {
        lappend out {*}[files [file join $dir $d] $prefix$d/]
    }
    return [lsort $out]
}

# Unmounts everything mounted under /zvfs-test.
proc zvfstest::unmountAll {} {
    foreach point [file volumes] {
        if {[string match /zvfs-test/* $point]} {
            catch {zvfs::unmount $point}
        }
    }
}

proc zvfstest::cleanup {} {
    variable dir
    unmountAll
    file delete -force $dir
}
