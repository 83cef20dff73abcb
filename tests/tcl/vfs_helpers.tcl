# Helpers of the suites that use both readers at once: archives of either format made at
# test time, whose members hold their own name and a line feed, repeated (40 times, or
# 2000 times for names with "big" in them).
namespace eval vfsfix {
    variable root [file join [expr {[info exists ::env(TMPDIR)] ? $::env(TMPDIR) : "/tmp"}] \
        "vfs-test-[pid]-[clock clicks]"]
    variable count 0
    file mkdir $root
}

proc vfsfix::content {name} {
    set tail [lindex [split $name /] end]
    return [string repeat "$tail\n" [expr {[string match *big* $tail] ? 2000 : 40}]]
}

# A ZIP archive made by Python's zipfile; `members` pairs each name with "stored" or
# "deflated". Returns its path.
proc vfsfix::zip {members} {
    variable root
    variable count
    set path [file join $root a[incr count].zip]
    set script {
import sys, zipfile
path, members = sys.argv[1], sys.argv[2:]
with zipfile.ZipFile(path, "w") as zf:
    for name, method in zip(members[0::2], members[1::2]):
        tail = name.split("/")[-1]
        data = ((tail + "\n") * (2000 if "big" in tail else 40)).encode()
        kind = zipfile.ZIP_DEFLATED if method == "deflated" else zipfile.ZIP_STORED
        zf.writestr(name, data, kind)
}
    exec $::env(PYTHON) -c $script $path {*}$members
    return $path
}

# A bale archive made by tests/fixtures/bale_gen.py; `members` pairs each name with a
# method ("none", "zlib" or "lzma"). Returns its path.
proc vfsfix::bale {members} {
    variable root
    variable count
    set path [file join $root a[incr count].bale]
    set specs {}
    foreach {name method} $members {
        set tail [lindex [split $name /] end]
        lappend specs [format {{"name": "%s", "text": "%s\n", "repeat": %d, "method": "%s"}} \
            $name $tail [expr {[string match *big* $tail] ? 2000 : 40}] $method]
    }
    set json [file join $root spec$count.json]
    set f [open $json w]
    puts $f "{\"members\": \[[join $specs ,]\]}"
    close $f
    exec $::env(PYTHON) [file join $::env(QUENLET_SOURCE) tests fixtures bale_gen.py] $path $json
    return $path
}

# Mounts an archive made above by the reader of its kind.
proc vfsfix::mount {archive point} {
    switch [file extension $archive] {
        .zip {zvfs::mount $archive $point}
        .bale {balevfs::mount $archive $point}
    }
}

proc vfsfix::unmount {archive point} {
    switch [file extension $archive] {
        .zip {zvfs::unmount $point}
        .bale {balevfs::unmount $point}
    }
}

# All bytes of a file, binary.
proc vfsfix::slurp {path} {
    set f [open $path rb]
    try {
        return [read $f]
    } finally {
        close $f
    }
}

# Runs a script in a fresh quenletsh; returns {exit-status output}.
proc vfsfix::shell {script args} {
    variable root
    variable count
    set file [file join $root script[incr count].tcl]
    set f [open $file w]
    puts $f $script
    close $f
    set status [catch {exec [file join $::env(QUENLET_BUILD) quenletsh] $file {*}$args 2>@1} output options]
    if {$status} {
        set code [lindex [dict get $options -errorcode] 0]
        set status [expr {$code eq "CHILDSTATUS" ? [lindex [dict get $options -errorcode] 2] : $code}]
    }
    return [list $status $output]
}

proc vfsfix::cleanup {} {
    variable root
    file delete -force $root
}
