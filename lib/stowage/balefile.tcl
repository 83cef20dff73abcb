# stowage::balefile: builds bale archives on an open channel with the compiled writers of the
# "stowage" package, so that scripts never write member or end records by hand: the records
# come from the writers and from stowage::bale::endRecord and stowage::bale::memberRecord.
#
#   set h [stowage::balefile::create $chan ?-layout directory|interleaved? ?member options?]
#   stowage::balefile::add $h $file ?member options?
#   stowage::balefile::addtree $h $dir ?-prefix name? ?-progress cmd? ?member options?
#   stowage::balefile::finish $h
#
# Member options: -method zlib|lzma|none, -level 1..9 (lzma: 0..9, its presets), -password text,
# -corefile bool, -mtime seconds, -name text (add only), -buffersize bytes. Options given to
# create are the defaults for every member. The channel stays open; finish writes the directory
# (layout "directory", end record version "02") or only the end record (layout "interleaved",
# each record stored in front of its member's bytes) and flushes.
#
#   set h [stowage::balefile::startFromCore $chan $hostFile $offset $headers ?options?]
# starts a new host file from an existing one: copies $hostFile up to $offset (the end of its
# runtime core) and takes over the core's member records ($headers), as a mount of the host file
# reports them in its info array. Members added afterwards follow the core.

package require stowage 0.1
package provide stowage::balefile 0.1
source [file join [file dirname [info script]] common.tcl]

namespace eval ::stowage::balefile {
    variable state
    array set state {}

    # Largest size or offset a bale record can hold (eleven digits).
    variable limit 99999999999
    variable memberOptions {-method -level -password -corefile -mtime -name -buffersize}
}

proc ::stowage::balefile::create {chan args} {
    ::stowage::Pairs $args
    set layout directory
    set defaults [dict create -method zlib]
    foreach {option value} $args {
        switch -exact -- $option {
            -layout {
                if {$value ni {directory interleaved}} {
                    return -code error "bad layout \"$value\": must be directory or interleaved"
                }
                set layout $value
            }
            default { dict set defaults {*}[MemberOption $option $value] }
        }
    }
    fconfigure $chan -translation binary
    flush $chan
    return [::stowage::CreateHandle balefile ::stowage::balefile::state \
                [dict create chan $chan layout $layout defaults $defaults first -1 count 0] {headers ""}]
}

proc ::stowage::balefile::startFromCore {chan hostFile offset headers args} {
    variable limit
    if {![string is integer -strict $offset] || $offset < 0 || $offset > $limit} {
        return -code error "bad core offset \"$offset\""
    }
    if {[string length $headers] % 256} {
        return -code error "core records are not a whole number of 256-byte records"
    }
    set handle [create $chan {*}$args]
    variable state
    try {
        set host [open $hostFile rb]
        try {
            set copied [fcopy $host $chan -size $offset]
        } finally {
            close $host
        }
        if {$copied != $offset} {
            return -code error "\"$hostFile\" holds only $copied of the $offset core bytes"
        }
    } on error {message options} {
        ::stowage::DropHandle ::stowage::balefile::state $handle
        return -options $options $message
    }
    flush $chan
    set ::stowage::${handle}:info(headers) $headers
    if {$headers ne "" && [dict get $state($handle) layout] eq "interleaved"} {
        # The first core record stands right in front of its member's stored bytes.
        set dataOffset [dict get [::stowage::bale::memberRecord [string range $headers 0 255]] dataOffset]
        dict set state($handle) first [expr {$dataOffset - 256}]
    }
    dict set state($handle) count [expr {[string length $headers] / 256}]
    return $handle
}

proc ::stowage::balefile::add {handle file args} {
    ::stowage::Pairs $args
    variable state
    set s [State $handle]
    set options [dict get $s defaults]
    foreach {option value} $args {
        dict set options {*}[MemberOption $option $value]
    }
    set method [dict get $options -method]
    dict unset options -method
    set chan [dict get $s chan]
    flush $chan
    if {[dict get $s layout] eq "directory"} {
        set stored [::stowage::bale::${method}::addfile $handle $chan $file $options]
    } else {
        set stored [AddInterleaved $handle $chan $method $file $options]
    }
    dict incr state($handle) count
    return $stored
}

# Interleaved layout: reserve the record's 256 bytes, let the writer add the member behind them,
# then fill the reservation with the record the writer produced.
proc ::stowage::balefile::AddInterleaved {handle chan method file options} {
    variable state
    set at [tell $chan]
    puts -nonewline $chan [string repeat \0 256]
    flush $chan
    try {
        set stored [::stowage::bale::${method}::addfile $handle $chan $file $options]
    } on error {message info} {
        # Take the reservation back out, leaving the file as it was before the call.
        seek $chan $at
        chan truncate $chan $at
        return -options $info $message
    }
    set after [tell $chan]
    seek $chan $at
    puts -nonewline $chan [string range [set ::stowage::${handle}:info(headers)] end-255 end]
    flush $chan
    seek $chan $after
    if {[dict get $state($handle) first] < 0} {
        dict set state($handle) first $at
    }
    return $stored
}

proc ::stowage::balefile::addtree {handle dir args} {
    lassign [::stowage::TreeArguments $dir $args] prefix progress options
    set count 0
    # Regular files only, symbolic links followed (a link stores what it leads to under its own
    # name): a bale archive has no records for directories, links or devices.
    foreach {file name type} [::stowage::FollowedTreeMembers $dir $prefix] {
        if {$type ne "file"} continue
        set stored [add $handle $file -name $name {*}$options]
        incr count
        ::stowage::Progress $progress $file $name $stored
    }
    return $count
}

proc ::stowage::balefile::finish {handle} {
    variable state
    variable limit
    set s [State $handle]
    set chan [dict get $s chan]
    flush $chan
    set at [tell $chan]
    if {[dict get $s layout] eq "directory"} {
        set first $at
        set version 02
        set directory [set ::stowage::${handle}:info(headers)]
    } else {
        set first [dict get $s first]
        # An archive without members: the end record is its only record.
        if {$first < 0} { set first $at }
        set version 01
        set directory ""
    }
    if {$first > $limit || $at + [string length $directory] > $limit} {
        return -code error "archive too large: its directory would start beyond byte $limit"
    }
    puts -nonewline $chan $directory
    puts -nonewline $chan [::stowage::bale::endRecord $version $first]
    flush $chan
    ::stowage::DropHandle ::stowage::balefile::state $handle
    return
}

# Checks one member option and returns it as an option-value pair for the writers.
proc ::stowage::balefile::MemberOption {option value} {
    variable memberOptions
    ::stowage::MemberOptions [list $option $value] $memberOptions "-layout or "
    if {$option eq "-method" && $value ni {zlib lzma none}} {
        return -code error "bad method \"$value\": must be zlib, lzma or none"
    }
    return [list $option $value]
}

proc ::stowage::balefile::State {handle} {
    return [::stowage::HandleState ::stowage::balefile::state $handle bale]
}
