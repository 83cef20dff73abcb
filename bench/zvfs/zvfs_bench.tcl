# Our side of the zvfs benchmarks, run by quenletsh. Prints seconds and a count.
#   mount ARCHIVE N       best of N: mount alone, and mount plus listing every directory
#   glob ARCHIVE DIR N    best of N: glob of one directory in a mounted archive
#   read ARCHIVE MEMBER N best of N: reading a member to its end, in 1 MiB reads
#   mounttime ARCHIVE N   best of N: mount alone, wall-clock and CPU seconds
#   memory ARCHIVE        resident bytes before the mount, the peak during it, and after it
lassign $argv what zip
# CPU seconds of this (single-threaded) process so far: the scheduler's nanosecond count.
proc cpuSeconds {} {
    set f [open /proc/self/schedstat]
    set ns [lindex [read $f] 0]
    close $f
    return [expr {$ns / 1e9}]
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
        for {set i 0} {$i < [lindex $argv 2]} {incr i} {
            set t [clock microseconds]
            zvfs::mount $zip /bench
            set tm [expr {([clock microseconds] - $t) / 1e6}]
            set n [walk /bench]
            set dt [expr {([clock microseconds] - $t) / 1e6}]
            zvfs::unmount /bench
            if {$best eq "" || $dt < $best} { set best $dt }
            if {$bestMount eq "" || $tm < $bestMount} { set bestMount $tm }
        }
        puts [format "%.6f %d %.6f" $best $n $bestMount]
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
        for {set i 0} {$i < [lindex $argv 3]} {incr i} {
            set t [clock microseconds]
            set n [llength [glob -directory /bench/[lindex $argv 2] *]]
            set dt [expr {([clock microseconds] - $t) / 1e6}]
            if {$best eq "" || $dt < $best} { set best $dt }
        }
        puts [format "%.6f %d" $best $n]
    }
    read {
        zvfs::mount $zip /bench
        set best {}
        for {set i 0} {$i < [lindex $argv 3]} {incr i} {
            set f [open /bench/[lindex $argv 2] rb]
            fconfigure $f -buffersize 1048576
            set t [clock microseconds]
            set n 0
            while {![eof $f]} { incr n [string length [read $f 1048576]] }
            set dt [expr {([clock microseconds] - $t) / 1e6}]
            close $f
            if {$best eq "" || $dt < $best} { set best $dt }
        }
        puts [format "%.6f %d" $best $n]
    }
}
