# Shared helpers of the balevfs suites: archives made by tests/fixtures/bale_gen.py in a
# private temporary folder, and small readers.
namespace eval balefix {
    variable root [file join [expr {[info exists ::env(TMPDIR)] ? $::env(TMPDIR) : "/tmp"}] \
        "balevfs-test-[pid]-[clock clicks]"]
    variable count 0
    file mkdir $root
}

# Writes an archive from a JSON description; returns {archive expectDir offset}.
proc balefix::make {spec {name {}}} {
    variable root
    variable count
    incr count
    if {$name eq {}} {set name a$count.bale}
    set archive [file join $root $name]
    set json [file join $root spec$count.json]
    set f [open $json w]
    puts $f $spec
    close $f
    set expect [file join $root expect$count]
    set generator [file join $::env(QUENLET_SOURCE) tests fixtures bale_gen.py]
    set offset [exec $::env(PYTHON) $generator $archive $json $expect]
    return [list $archive $expect $offset]
}

# The expected content of member i of an archive made by balefix::make.
proc balefix::expected {made i} {
    return [balefix::slurp [file join [lindex $made 1] $i.bin]]
}

proc balefix::slurp {path} {
    set f [open $path rb]
    set data [read $f]
    close $f
    return $data
}

proc balefix::spit {path data {mode wb}} {
    set f [open $path $mode]
    puts -nonewline $f $data
    close $f
}

# A fresh mount point that names nothing on disk.
proc balefix::point {} {
    variable count
    incr count
    return "/balevfs-mnt-[pid]-$count"
}

# Removes every mount this process made, then the temporary folder.
proc balefix::cleanup {} {
    variable root
    foreach archive [balevfs::mount] {
        catch {balevfs::unmount [balevfs::mount $archive]}
    }
    file delete -force $root
}
