# Our side of the zvfs benchmarks, run by quenletsh. Prints seconds, a count, and last the
# CPU seconds (user and system) of one run: the mean of the N runs, since the kernel's count
# of a thread's CPU time moves in scheduler ticks (4 ms) and a short run cannot be timed alone
# (mounttime and memory print what they say below).
#   mount ARCHIVE N       best of N: mount plus listing every directory, and mount alone
#   glob ARCHIVE DIR N    best of N: glob of one directory in a mounted archive
#   read ARCHIVE MEMBER N best of N: reading a member to its end, in 1 MiB reads
#   native DIR N          best of N: glob of a native directory (the baseline of glob)
#   mounttime ARCHIVE N   best of N: mount alone, wall-clock and CPU seconds
#   memory ARCHIVE        resident bytes before the mount, the peak during it, and after it
lassign $argv what zip

source [file join [file dirname [info script]] .. cpu_seconds.tcl]

# Keeps the lowest value in a variable.
proc keepLowest {varName value} {
    upvar 1 $varName best
    if {$best eq "" || $value < $best} {set best $value}
}
# A field of /proc/self/status in bytes (VmRSS, VmHWM).
proc statusBytes {field} {
    set f [open /proc/self/status]
    set status [read $f]
    close $f
    regexp "$field:\\s+(\\d+) kB" $status -> kib
    return [expr {$kib * 1024}]
}
# Counts every entry below a directory, listing each directory once per type.
proc walk {dir} {
    set n [llength [glob -nocomplain -directory $dir -types f *]]
    foreach d [glob -nocomplain -directory $dir -types d *] {
        incr n [expr {1 + [walk $d]}]
    }
    return $n
}
switch -- $what {
    mount {
        set best {}
        set bestMount {}
        set cpu 0.0
        set runs [lindex $argv 2]
        for {set i 0} {$i < $runs} {incr i} {
            set c [cpuSeconds]
            set t [clock microseconds]
            zvfs::mount $zip /bench
            set tm [expr {([clock microseconds] - $t) / 1e6}]
            set n [walk /bench]
            set dt [expr {([clock microseconds] - $t) / 1e6}]
            set cpu [expr {$cpu + [cpuSeconds] - $c}]
            zvfs::unmount /bench
            keepLowest best $dt
            keepLowest bestMount $tm
        }
        puts [format "%.6f %d %.6f %.6f" $best $n $bestMount [expr {$cpu / $runs}]]
    }
    mounttime {
        set best {}
        set bestCpu {}
        for {set i 0} {$i < [lindex $argv 2]} {incr i} {
            set c [cpuSeconds]
            set t [clock microseconds]
            zvfs::mount $zip /bench
            set dt [expr {([clock microseconds] - $t) / 1e6}]
            set dc [expr {[cpuSeconds] - $c}]
            zvfs::unmount /bench
            if {$best eq "" || $dt < $best} { set best $dt }
            if {$bestCpu eq "" || $dc < $bestCpu} { set bestCpu $dc }
        }
        puts [format "%.6f %.6f" $best $bestCpu]
    }
    memory {
        # The peak is reset just before the mount (Linux: "5" to clear_refs), so it is the
        # mount's own; without that, the start-up's peak stands in as the baseline.
        set before [statusBytes VmRSS]
        if {[catch {
            set f [open /proc/self/clear_refs w]
            puts -nonewline $f 5
            close $f
        }]} {
            set before [expr {max($before, [statusBytes VmHWM])}]
        }
        zvfs::mount $zip /bench
        set peak [statusBytes VmHWM]
        set after [statusBytes VmRSS]
        puts [format "%d %d %d" $before $peak $after]
    }
    glob {
        zvfs::mount $zip /bench
        set best {}
        set cpu 0.0
        set runs [lindex $argv 3]
        for {set i 0} {$i < $runs} {incr i} {
            set c [cpuSeconds]
            set t [clock microseconds]
            set n [llength [glob -directory /bench/[lindex $argv 2] *]]
            keepLowest best [expr {([clock microseconds] - $t) / 1e6}]
            set cpu [expr {$cpu + [cpuSeconds] - $c}]
        }
        puts [format "%.6f %d %.6f" $best $n [expr {$cpu / $runs}]]
    }
    native {
        set best {}
        set cpu 0.0
        set runs [lindex $argv 2]
        for {set i 0} {$i < $runs} {incr i} {
            set c [cpuSeconds]
            set t [clock microseconds]
            set n [llength [glob -directory $zip *]]
            keepLowest best [expr {([clock microseconds] - $t) / 1e6}]
            set cpu [expr {$cpu + [cpuSeconds] - $c}]
        }
        puts [format "%.6f %d %.6f" $best $n [expr {$cpu / $runs}]]
    }
    read {
        zvfs::mount $zip /bench
        set best {}
        set cpu 0.0
        set runs [lindex $argv 3]
        for {set i 0} {$i < $runs} {incr i} {
            set c [cpuSeconds]
            set t [clock microseconds]
            set f [open /bench/[lindex $argv 2] rb]
            fconfigure $f -buffersize 1048576
            set n 0
            while {![eof $f]} { incr n [string length [read $f 1048576]] }
            close $f
            keepLowest best [expr {([clock microseconds] - $t) / 1e6}]
            set cpu [expr {$cpu + [cpuSeconds] - $c}]
        }
        puts [format "%.6f %d %.6f" $best $n [expr {$cpu / $runs}]]
    }
}
