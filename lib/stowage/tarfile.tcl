# stowage::tarfile: builds tar archives on an open channel with the compiled
# writer stowage::tar::addfile.
#
#   set h [stowage::tarfile::create $chan ?member options?]
#   stowage::tarfile::add $h $file ?member options?
#   stowage::tarfile::addtree $h $dir ?-prefix name? ?-progress cmd? ?member options?
#   stowage::tarfile::finish $h
#
# Member options: -permissions mode, -uid n, -gid n, -uname text, -gname text,
# -mtime seconds, -name text (add only), -buffersize bytes. Options given to
# create are the defaults for every member. The channel may be a pipe and stays
# open; finish writes the two zero blocks that end a tar archive and flushes.
# addtree stores every directory, file, symbolic link, FIFO and device
# below the directory (links as links, not followed), in sorted order, and calls
# the -progress command after each member with its path, its stored name and the
# data bytes written (empty for members without data).

package require stowage 0.1
package provide stowage::tarfile 0.1
source [file join [file dirname [info script]] common.tcl]

namespace eval ::stowage::tarfile {
    variable state
    array set state {}
    variable memberOptions {-permissions -uid -gid -uname -gname -mtime -name -buffersize}
    # What stowage::tar::addfile can store, as `file type` names them.
    variable treeTypes {file directory link fifo characterSpecial blockSpecial}
}

proc ::stowage::tarfile::create {chan args} {
    set defaults [MemberOptions $args]
    fconfigure $chan -translation binary
    flush $chan
    return [::stowage::CreateHandle tarfile ::stowage::tarfile::state [dict create chan $chan defaults $defaults]]
}

proc ::stowage::tarfile::add {handle file args} {
    set s [State $handle]
    set options [dict merge [dict get $s defaults] [MemberOptions $args]]
    set chan [dict get $s chan]
    flush $chan
    return [::stowage::tar::addfile $handle $chan $file $options]
}

proc ::stowage::tarfile::addtree {handle dir args} {
    variable treeTypes
    lassign [::stowage::TreeArguments $dir $args] prefix progress options
    set s [State $handle]
    set options [dict merge [dict get $s defaults] [MemberOptions $options]]
    set chan [dict get $s chan]
    flush $chan
    set count 0
    set members {}
    if {$prefix ne ""} {
        lappend members $dir $prefix directory
    }
    lappend members {*}[::stowage::TreeMembers $dir $prefix]
    foreach {path name type} $members {
        if {$type ni $treeTypes} continue
        set written [::stowage::tar::addfile $handle $chan $path [linsert $options 0 -name $name]]
        incr count
        if {$progress ne ""} {
            ::stowage::Progress $progress $path $name $written
        }
    }
    return $count
}

proc ::stowage::tarfile::finish {handle} {
    variable state
    set s [State $handle]
    set chan [dict get $s chan]
    puts -nonewline $chan [string repeat \0 1024]
    flush $chan
    ::stowage::DropHandle ::stowage::tarfile::state $handle
    return
}

proc ::stowage::tarfile::MemberOptions {list} {
    variable memberOptions
    return [::stowage::MemberOptions $list $memberOptions]
}

proc ::stowage::tarfile::State {handle} {
    return [::stowage::HandleState ::stowage::tarfile::state $handle tar]
}
