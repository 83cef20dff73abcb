# Our side of the zvfs benchmarks, run by quenletsh. Prints seconds and a count.
#   mount ARCHIVE N       best of N: mount alone, and mount plus listing every directory
#   glob ARCHIVE DIR N    best of N: glob of one directory in a mounted archive
#   read ARCHIVE MEMBER N best of N: reading a member to its end, in 1 MiB reads
lassign $argv what zip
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
