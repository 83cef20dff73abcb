# Timed parts of the balevfs benchmarks, run by build/quenletsh. Each timing prints elapsed
# and CPU seconds (of this thread, user and system), then a count.
#   read.tcl member ARCHIVE ?RUNS?   reading big.bin through a mount, 64 KiB reads (the best
#                                    elapsed time of RUNS; CPU time: their mean, as the
#                                    kernel counts it in scheduler ticks of 4 ms)
#   read.tcl plain FILE OFFSET SIZE  reading the same bytes from the plain file
#   read.tcl mount ARCHIVE           mounting the archive
#   read.tcl memory ARCHIVE          growth of the peak resident size (KiB) while reading big.bin
proc peakKiB {} {
    set f [open /proc/self/status]
    set status [read $f]
    close $f
    regexp {VmHWM:\s+(\d+)} $status -> kib
    return $kib
}

source [file join [file dirname [info script]] .. cpu_seconds.tcl]

# Runs a script, returns its elapsed and CPU seconds.
proc timed {script} {
    set cpu [cpuSeconds]
    set start [clock microseconds]
    uplevel 1 $script
    list [expr {([clock microseconds] - $start) / 1e6}] [expr {[cpuSeconds] - $cpu}]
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
        set runs [expr {[llength $argv] > 2 ? [lindex $argv 2] : 1}]
        set best {}
        set cpu 0.0
        for {set i 0} {$i < $runs} {incr i} {
            lassign [timed {
                set f [open /benchmnt/big.bin rb]
                set n [readAll $f]
                close $f
            }] wall used
            if {$best eq "" || $wall < $best} {set best $wall}
            set cpu [expr {$cpu + $used}]
        }
        puts [format "%.4f %.4f %d" $best [expr {$cpu / $runs}] $n]
    }
    plain {
        lassign [lrange $argv 2 3] offset size
        set t [timed {
            set f [open $archive rb]
            seek $f $offset
            set total 0
            while {$total < $size} {
                set want [expr {min(65536, $size - $total)}]
                incr total [string length [read $f $want]]
            }
            close $f
        }]
        puts [format "%.4f %.4f %d" {*}$t $total]
    }
    mount {
        set t [timed {balevfs::mount $archive /benchmnt}]
        puts [format "%.4f %.4f %d" {*}$t [llength [glob -dir /benchmnt d*]]]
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
