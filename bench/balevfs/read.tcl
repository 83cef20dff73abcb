# Timed parts of the balevfs benchmarks, run by build/quenletsh.
#   read.tcl member ARCHIVE          seconds to read big.bin through a mount, 64 KiB reads
#   read.tcl plain FILE OFFSET SIZE  seconds to read the same bytes from the plain file
#   read.tcl mount ARCHIVE           seconds to mount the archive
#   read.tcl memory ARCHIVE          growth of the peak resident size (KiB) while reading big.bin
proc peakKiB {} {
    set f [open /proc/self/status]
    set status [read $f]
    close $f
    regexp {VmHWM:\s+(\d+)} $status -> kib
    return $kib
}

proc readAll {chan} {
    set total 0
    while {1} {
        set n [string length [read $chan 65536]]
        if {$n == 0} break
        incr total $n
    }
    return $total
}

set mode [lindex $argv 0]
set archive [lindex $argv 1]
switch -- $mode {
    member {
        balevfs::mount $archive /benchmnt
        set start [clock microseconds]
        set f [open /benchmnt/big.bin rb]
        set n [readAll $f]
        close $f
        puts [format "%.3f %d" [expr {([clock microseconds] - $start) / 1e6}] $n]
    }
    plain {
        lassign [lrange $argv 2 3] offset size
        set start [clock microseconds]
        set f [open $archive rb]
        seek $f $offset
        set total 0
        while {$total < $size} {
            set want [expr {min(65536, $size - $total)}]
            incr total [string length [read $f $want]]
        }
        close $f
        puts [format "%.3f %d" [expr {([clock microseconds] - $start) / 1e6}] $total]
    }
    mount {
        set start [clock microseconds]
        balevfs::mount $archive /benchmnt
        set seconds [expr {([clock microseconds] - $start) / 1e6}]
        puts [format "%.3f %d" $seconds [llength [glob -dir /benchmnt d*]]]
    }
    memory {
        balevfs::mount $archive /benchmnt
        set f [open /benchmnt/big.bin rb]
        set before [peakKiB]
        set n [readAll $f]
        close $f
        puts "[expr {[peakKiB] - $before}] $n"
    }
}
