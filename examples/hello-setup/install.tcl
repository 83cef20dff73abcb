# The installation itself, shared by the wizard and the unattended mode: copies the payload
# out of the program's own archive into the target directory.

namespace eval ::hello {
    variable payload /quenletvfs/payload
}

# Files of the payload as pairs of source path and path relative to the payload root.
proc ::hello::payloadFiles {{dir ""}} {
    variable payload
    set result {}
    set here [expr {$dir eq "" ? $payload : [file join $payload $dir]}]
    foreach entry [lsort [glob -nocomplain -tails -directory $here *]] {
        set relative [expr {$dir eq "" ? $entry : "$dir/$entry"}]
        if {[file isdirectory [file join $payload $relative]]} {
            lappend result {*}[payloadFiles $relative]
        } else {
            lappend result [file join $payload $relative] $relative
        }
    }
    return $result
}

proc ::hello::payloadSize {} {
    set total 0
    foreach {source relative} [payloadFiles] {
        incr total [file size $source]
    }
    return $total
}

# Copies the payload into $target. After each file, calls $progress with the file's
# relative name, the bytes copied so far and the total.
proc ::hello::install {target progress} {
    set total [payloadSize]
    set done 0
    file mkdir $target
    foreach {source relative} [payloadFiles] {
        set destination [file join $target $relative]
        file mkdir [file dirname $destination]
        set in [open $source rb]
        set out [open $destination wb]
        try {
            fcopy $in $out
        } finally {
            close $in
            close $out
        }
        # Programs are marked executable where files carry permissions (not on Windows).
        if {[string match bin/* $relative] && $::tcl_platform(platform) eq "unix"} {
            file attributes $destination -permissions 0755
        }
        incr done [file size $source]
        {*}$progress $relative $done $total
    }
    return $done
}
