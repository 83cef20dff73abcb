# stowage::zipfile: builds ZIP archives on an open channel with the compiled writer
# stowage::zip::addfile, so that scripts never write directory records by hand.
#
#   set h [stowage::zipfile::create $chan ?member options?]
#   stowage::zipfile::add $h $file ?member options?
#   stowage::zipfile::adddir $h $name ?-mtime seconds?
#   stowage::zipfile::addtree $h $dir ?-prefix name? ?-progress cmd? ?member options?
#   stowage::zipfile::finish $h ?-comment text?
#
# Member options: -level 1..9, -mtime seconds, -name text (add only), -buffersize
# bytes. Options given to create are the defaults for every member. The channel
# must be a seekable file channel and stays open; finish writes the central
# directory and the end record and flushes. Members of 4 GiB and more, members
# past the first 4 GiB and more than 65535 members get ZIP64 records; archives
# that need none have none. addtree stores an entry for every
# directory (so that empty ones survive) and the files below it, in sorted order,
# and calls the -progress command after each file with the file's path, its
# stored name and the compressed bytes written. Symbolic links are followed
# (::stowage::FollowedTreeEntries): dangling and cyclic ones are refused.

package require stowage 0.1
package provide stowage::zipfile 0.1
source [file join [file dirname [info script]] common.tcl]

namespace eval ::stowage::zipfile {
    variable state
    array set state {}

    variable memberOptions {-level -mtime -name -buffersize}
}

proc ::stowage::zipfile::create {chan args} {
    set defaults [MemberOptions $args]
    fconfigure $chan -translation binary
    flush $chan
    return [::stowage::CreateHandle zipfile ::stowage::zipfile::state \
                [dict create chan $chan defaults $defaults] {headers "" nitems 0}]
}

proc ::stowage::zipfile::add {handle file args} {
    set s [State $handle]
    set options [dict merge [dict get $s defaults] [MemberOptions $args]]
    set chan [dict get $s chan]
    flush $chan
    return [::stowage::zip::addfile $handle $chan $file $options]
}

# A directory entry: a stored member of no bytes whose name ends in "/".
proc ::stowage::zipfile::adddir {handle name args} {
    set s [State $handle]
    set mtime [clock seconds]
    foreach {option value} $args {
        if {$option ne "-mtime"} {
            return -code error "bad option \"$option\": must be -mtime"
        }
        if {![string is wide -strict $value]} {
            return -code error "expected integer but got \"$value\""
        }
        set mtime $value
    }
    set name [string trimright $name /]/
    set info ::stowage::${handle}:info
    set chan [dict get $s chan]
    flush $chan
    set offset [tell $chan]
    # A stored member without data; the central entry carries the MS-DOS directory bit.
    lassign [::stowage::zip::directoryEntry $name $mtime $offset] local central
    puts -nonewline $chan $local
    flush $chan
    append ${info}(headers) $central
    incr ${info}(nitems)
    return
}

proc ::stowage::zipfile::addtree {handle dir args} {
    lassign [::stowage::TreeArguments $dir $args] prefix progress options
    set s [State $handle]
    set options [dict merge [dict get $s defaults] [MemberOptions $options]]
    set chan [dict get $s chan]
    set count 0
    if {$prefix ne ""} {
        adddir $handle $prefix -mtime [file mtime $dir]
    }
    # Symbolic links are followed: a link stores what it leads to under its own name.
    foreach {path name type} [::stowage::FollowedTreeMembers $dir $prefix] {
        if {$type eq "directory"} {
            adddir $handle $name -mtime [file mtime $path]
            continue
        }
        if {$type ne "file"} continue
        set stored [::stowage::zip::addfile $handle $chan $path [linsert $options 0 -name $name]]
        incr count
        ::stowage::Progress $progress $path $name $stored
    }
    return $count
}

proc ::stowage::zipfile::finish {handle args} {
    variable state
    set comment ""
    foreach {option value} $args {
        if {$option ne "-comment"} {
            return -code error "bad option \"$option\": must be -comment"
        }
        set comment $value
    }
    set s [State $handle]
    set chan [dict get $s chan]
    set info ::stowage::${handle}:info
    set directory [set ${info}(headers)]
    set count [set ${info}(nitems)]
    flush $chan
    set at [tell $chan]
    # The end records: ZIP64 ones first when the archive has more than 65535
    # members or its directory lies or reaches past 4 GiB.
    set end [::stowage::zip::endRecord $count [string length $directory] $at $comment]
    puts -nonewline $chan $directory
    puts -nonewline $chan $end
    flush $chan
    ::stowage::DropHandle ::stowage::zipfile::state $handle
    return
}

proc ::stowage::zipfile::MemberOptions {list} {
    variable memberOptions
    return [::stowage::MemberOptions $list $memberOptions]
}

proc ::stowage::zipfile::State {handle} {
    return [::stowage::HandleState ::stowage::zipfile::state $handle ZIP]
}
