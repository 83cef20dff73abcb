# Sourced by the Tcl parts of the benchmarks: the CPU time of the running thread.

# CPU seconds this thread has used: the scheduler's count (nanoseconds) where Linux shows
# it, else the process's user and system clock ticks.
proc cpuSeconds {} {
    if {![catch {open /proc/thread-self/sched} f]} {
        set text [read $f]
        close $f
        if {[regexp {se\.sum_exec_runtime\s*:\s*([0-9.]+)} $text -> ms]} {
            return [expr {$ms / 1000.0}]
        }
    }
    set f [open /proc/self/stat]
    set fields [lrange [split [regsub {^.*\) } [read $f] {}]] 11 12]
    close $f
    return [expr {([lindex $fields 0] + [lindex $fields 1]) / 100.0}]
}
