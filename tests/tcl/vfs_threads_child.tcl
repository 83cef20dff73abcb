# Run by quenletsh in a process of its own (a crash must not take the suite with it):
# interpreters in worker threads read mounted archives while the main thread mounts and
# unmounts. Prints one dict: the workers' totals and the main thread's mount cycles.
#
# Usage: quenletsh vfs_threads_child.tcl SCENARIO SECONDS WORKERS MOUNT ARCHIVE...
#   steady  every archive mounted once, at MOUNT; the workers read
#   churn   the workers read while the main thread mounts every archive at MOUNT and
#           unmounts it again, over and over
# An ARCHIVE is "zip:PATH" or "bale:PATH". A member's content is its own name and a line
# feed, repeated: the workers check every byte they read against that.

lassign $argv scenario seconds workers mountPoint
set archives [lrange $argv 4 end]

proc mountAll {archives point} {
    foreach archive $archives {
        lassign [split $archive :] kind path
        switch $kind {
            zip {zvfs::mount $path $point}
            bale {balevfs::mount $path $point}
        }
    }
}

proc unmountAll {archives point} {
    foreach kind [lsort -unique [lmap archive $archives {lindex [split $archive :] 0}]] {
        switch $kind {
            zip {zvfs::unmount $point}
            bale {balevfs::unmount $point}
        }
    }
}

set worker {
    # Errors that only say that the mount went (or came) between two steps: a listing of
    # a directory whose mount has gone, or a stat or open of the path itself that failed.
    # (When a mount appears between Tcl's choice of the native file system for a path and
    # the native call, Tcl reports whatever errno was left: hence any reason.)
    proc expectedError {message path} {
        return [expr {$message eq "stale file handle" ||
                      [string match "could not read \"$path\": *" $message] ||
                      [string match "couldn't open \"$path\": *" $message]}]
    }

    # Counts an error as "gone" when it only says that the mount went away.
    proc note {message path} {
        variable stats
        if {[expectedError $message $path]} {
            dict incr stats gone
        } else {
            dict incr stats unexpected
            dict set stats lastUnexpected $message
        }
    }

    proc expectedContent {path} {
        set name [file tail $path]
        return [string repeat "$name\n" [expr {[string match *big* $name] ? 2000 : 40}]]
    }

    # Reads a channel to its end through readable events (the member channel's timer
    # lives in this thread), as a background copy behind a progress bar would.
    proc readByEvents {chan} {
        set ::got ""
        set ::done {}
        fconfigure $chan -blocking 0
        fileevent $chan readable [list apply {{chan} {
            if {[catch {read $chan} block]} {
                set ::done [list error $block]
                return
            }
            append ::got $block
            if {[eof $chan]} {set ::done ok}
        }} $chan]
        set guard [after 5000 {set ::done {error "no readable event for 5 seconds"}}]
        vwait ::done
        after cancel $guard
        fileevent $chan readable {}
        if {$::done ne "ok"} {error [lindex $::done 1]}
        return $::got
    }

    # One pass: list the mount point and its subdirectory, stat every file, open them
    # all, then read each (an unmount may come between the open and the read: the
    # channel must still deliver the member); every other pass reads through events.
    proc pass {point} {
        variable stats
        set files {}
        foreach pattern [list $point/* $point/sub/*] {
            if {[catch {glob -nocomplain -types f $pattern} found]} {
                note $found {}
                continue
            }
            lappend files {*}$found
        }
        set channels {}
        foreach path $files {
            if {[catch {
                file stat $path info
                lappend channels $path [open $path rb]
            } message]} {
                note $message $path
            }
        }
        set how [expr {[dict get $stats passes] % 2 ? "readByEvents" : "read"}]
        foreach {path chan} $channels {
            if {[catch {$how $chan} data]} {
                dict incr stats unexpected
                dict set stats lastUnexpected "$how: $data"
            } elseif {$data ne [expectedContent $path]} {
                dict incr stats wrong
                dict set stats lastWrong $path
            } else {
                dict incr stats reads
            }
            close $chan
        }
        dict incr stats passes
    }

    proc run {point seconds} {
        variable stats [dict create passes 0 reads 0 gone 0 unexpected 0 wrong 0]
        set end [expr {[clock milliseconds] + int($seconds * 1000)}]
        while {[clock milliseconds] < $end} {
            pass $point
        }
        return $stats
    }
    thread::wait
}

quenlet::loadThread
set threads {}
for {set i 0} {$i < $workers} {incr i} {
    lappend threads [thread::create $worker]
}
if {$scenario eq "steady"} {
    mountAll $archives $mountPoint
}
foreach t $threads {
    thread::send -async $t [list run $mountPoint $seconds] ::result($t)
}
set cycles 0
if {$scenario eq "churn"} {
    set end [expr {[clock milliseconds] + int($seconds * 1000)}]
    while {[clock milliseconds] < $end} {
        mountAll $archives $mountPoint
        after 1
        unmountAll $archives $mountPoint
        incr cycles
    }
}
set totals [dict create passes 0 reads 0 gone 0 unexpected 0 wrong 0]
foreach t $threads {
    if {![info exists ::result($t)]} {vwait ::result($t)}
    dict for {key value} $::result($t) {
        if {[string is integer -strict $value]} {
            dict incr totals $key $value
        } else {
            dict set totals $key $value
        }
    }
    thread::release $t
}
dict set totals cycles $cycles
puts $totals
