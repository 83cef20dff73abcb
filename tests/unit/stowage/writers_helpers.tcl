# Helpers of the tar, ZIP and gzip writer suites: the Python inspector of archives
# and trees (tests/fixtures/writers_inspect.py) and small archive builders.
source [file join $::quenlet_test_dir stowage_helpers.tcl]

set ::writersInspector [file join $::stowageSource tests fixtures writers_inspect.py]

# Lines printed by the inspector, each a Tcl list.
proc inspect {args} {
    return [split [exec $::stowagePython $::writersInspector {*}$args] \n]
}

# A tree of mixed files (text, random, runs, empty, nested, long names) and an
# empty directory, made by the inspector.
proc mixedTree {dir {seed 1}} {
    file mkdir $dir
    exec $::stowagePython $::writersInspector mktree $dir $seed
    return $dir
}

# Local date and time words as a ZIP reader shows them: {y m d H M S}, seconds
# rounded down to even.
proc dosFields {seconds} {
    scan [clock format $seconds -format {%Y %m %d %H %M %S}] {%d %d %d %d %d %d} y mo d h mi s
    return [list $y $mo $d $h $mi [expr {$s - $s % 2}]]
}

# Field of a byte string as an unsigned little-endian number.
proc le {bytes at size} {
    binary scan $bytes @${at}[expr {$size == 2 ? "su" : "iu"}] value
    return $value
}

# Writes the central directory and end record of a ZIP archive whose members
# were added by stowage::zip::addfile with `handle`, then closes the channel.
proc finishZip {chan handle} {
    flush $chan
    set at [tell $chan]
    set headers [set ::stowage::${handle}:info(headers)]
    set count [set ::stowage::${handle}:info(nitems)]
    puts -nonewline $chan $headers
    puts -nonewline $chan [binary format issssiis 0x06054b50 0 0 $count $count [string length $headers] $at 0]
    close $chan
}

# As finishZip, with the end records from stowage::zip::endRecord (ZIP64 ones where needed).
proc finishZip64 {chan handle} {
    flush $chan
    set at [tell $chan]
    set headers [set ::stowage::${handle}:info(headers)]
    puts -nonewline $chan $headers
    puts -nonewline $chan [::stowage::zip::endRecord [set ::stowage::${handle}:info(nitems)] [string length $headers] $at]
    close $chan
}

# Little-endian 64-bit field.
proc le64 {bytes at} {
    binary scan $bytes @${at}wu value
    return $value
}

# `count` bytes of a file from offset `at`.
proc readAt {path at count} {
    set f [open $path rb]
    seek $f $at
    set data [read $f $count]
    close $f
    return $data
}

# A binary channel on a new ZIP archive, with the info array of `handle` reset.
proc newZip {path handle} {
    set chan [open $path wb+]
    set ::stowage::${handle}:info(headers) ""
    set ::stowage::${handle}:info(nitems) 0
    return $chan
}

proc fileSize {path} { return [file size $path] }
