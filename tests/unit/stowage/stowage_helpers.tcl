# Helpers shared by the writer suites: scratch files, reading files back, and the independent
# Python reader of bale archives (tests/fixtures/stowage_bale_check.py).

set ::stowageSource $::env(QUENLET_SOURCE)
set ::stowagePython $::env(PYTHON)
set ::stowageChecker [file join $::stowageSource tests fixtures stowage_bale_check.py]
lappend ::auto_path [file join $::stowageSource lib]

proc scratchDir {} {
    set dir [::tcltest::makeDirectory stowage_scratch_[pid]_[incr ::scratchCounter]]
    return $dir
}

proc writeFile {path content} {
    set f [open $path wb]
    puts -nonewline $f $content
    close $f
    return $path
}

proc readFile {path} {
    set f [open $path rb]
    set data [read $f]
    close $f
    return $data
}

# Deterministic pseudo-random bytes (a linear congruential sequence).
proc noiseBytes {count seed} {
    set out [binary format x0]
    set parts {}
    for {set i 0} {$i < $count} {incr i} {
        set seed [expr {($seed * 1103515245 + 12345) & 0x7fffffff}]
        lappend parts [expr {($seed >> 16) & 0xff}]
    }
    return [binary format c* $parts]
}

# Runs the Python reader over an archive. Returns a list whose elements are dicts, one per
# member (index method size stored mtime core encrypted offset sha1 name), followed by a final
# dict with layout, first and check. With extractDir, member contents land in extractDir/<index>.
proc checkArchive {archive {password ""} {extractDir ""}} {
    set cmd [list $::stowagePython $::stowageChecker $archive]
    if {$password ne ""} { lappend cmd --password $password }
    if {$extractDir ne ""} { lappend cmd --extract $extractDir }
    set out [exec {*}$cmd]
    set result {}
    foreach line [split $out \n] {
        if {[string match "layout *" $line]} {
            lappend result [dict create layout [lindex $line 1] first [lindex $line 3] \
                                check [string range $line [string first " check " $line]+7 end]]
            continue
        }
        lassign [split $line \t] index method size stored mtime core encrypted offset sha1 name
        lappend result [dict create index $index method $method size $size stored $stored mtime $mtime \
                            core $core encrypted $encrypted offset $offset sha1 $sha1 name $name]
    }
    return $result
}

# A binary channel on a new archive file, with the info array of handle h reset.
proc newArchive {path handle} {
    set chan [open $path wb+]
    set ::stowage::${handle}:info(headers) ""
    return $chan
}

proc headersOf {handle} {
    return [set ::stowage::${handle}:info(headers)]
}

# Inflates a raw deflate stream with Python's zlib.
proc rawInflate {bytes} {
    set tmp [::tcltest::makeFile "" stowage_deflated_[pid]]
    writeFile $tmp $bytes
    set script {import sys, zlib; sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1], 'rb').read(), -15))}
    set pipe [open |[list $::stowagePython -c $script $tmp] rb]
    set data [read $pipe]
    close $pipe
    return $data
}

# Whether files here can have holes and there is room beside them: a file of 5 GiB with one
# written byte at each end must take almost no blocks, and 2 GiB must be free. Large-payload
# cases need both and are skipped without them.
proc sparseFilesWork {dir} {
    # Suites that run at once share the directory: each probes with a file of its own.
    set probe [file join $dir sparse.probe.[pid]]
    try {
        set f [open $probe wb]
        puts -nonewline $f x
        seek $f [expr {5 * 1024 * 1024 * 1024 - 1}]
        puts -nonewline $f x
        close $f
        set blocks [exec stat -c %b $probe]
        set free [lindex [split [string trim [exec df -Pk $dir]] \n] end 3]
        return [expr {$blocks < 1024 && $free > 2 * 1024 * 1024}]
    } on error {} {
        return 0
    } finally {
        file delete $probe
    }
}
::tcltest::testConstraint sparseFiles [sparseFilesWork [::tcltest::temporaryDirectory]]
