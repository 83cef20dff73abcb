# Procedures the archive builders (stowage::balefile, stowage::tarfile,
# stowage::zipfile) share: argument checks, handle lookup and tree walking.
namespace eval ::stowage {}

# Fails unless $list holds option-value pairs.
proc ::stowage::Pairs {list} {
    if {[llength $list] % 2} {
        return -code error "no argument given for [lindex $list end]"
    }
}

# Returns $list after checking that it holds option-value pairs whose options
# are all in $allowed. $others names what else the caller accepts, for the
# error message ("-layout or ").
proc ::stowage::MemberOptions {list allowed {others ""}} {
    Pairs $list
    foreach {option value} $list {
        if {$option ni $allowed} {
            return -code error "bad option \"$option\": must be ${others}one of [join $allowed {, }]"
        }
    }
    return $list
}

# Makes a builder handle: $kind followed by a number, with $state kept under it
# in the array $states and, when $info holds element-value pairs, its archive
# info array ::stowage::<handle>:info started with them.
proc ::stowage::CreateHandle {kind states state {info {}}} {
    variable handleCounter
    upvar #0 $states all
    set handle $kind[incr handleCounter]
    set all($handle) $state
    if {[llength $info]} {
        array set ::stowage::${handle}:info $info
    }
    return $handle
}

# Forgets a builder handle: its state and its archive info array.
proc ::stowage::DropHandle {states handle} {
    upvar #0 $states all
    unset -nocomplain all($handle)
    unset -nocomplain ::stowage::${handle}:info
}

# The state dictionary of a builder handle, kept in the array $states under
# the handle's name. $kind names the archive in the error message.
proc ::stowage::HandleState {states handle kind} {
    upvar #0 $states state
    if {![info exists state($handle)]} {
        return -code error "no $kind archive \"$handle\" is being built"
    }
    return $state($handle)
}

# The arguments of an addtree call after the directory: returns the -prefix
# (without leading or trailing "/"), the -progress command and the remaining
# member options, after checking that $dir is a directory.
proc ::stowage::TreeArguments {dir arguments} {
    Pairs $arguments
    set prefix ""
    set progress ""
    set options {}
    foreach {option value} $arguments {
        switch -exact -- $option {
            -prefix { set prefix [string trim $value /] }
            -progress { set progress $value }
            -name { return -code error "-name applies to single files; use -prefix for a tree" }
            default { lappend options $option $value }
        }
    }
    if {![file isdirectory $dir]} {
        return -code error "\"$dir\" is not a directory"
    }
    return [list $prefix $progress $options]
}

# The entries below $dir as TreeEntries gives them, with each name put below
# $prefix when one is given.
proc ::stowage::TreeMembers {dir prefix} {
    return [WithPrefix [TreeEntries $dir ""] $prefix]
}

# Entry triples (path, relative name, type) with every name put below $prefix.
proc ::stowage::WithPrefix {entries prefix} {
    if {$prefix eq ""} {
        return $entries
    }
    set result {}
    foreach {path relative type} $entries {
        lappend result $path $prefix/$relative $type
    }
    return $result
}

# The entries directly in $dir, hidden ones included, sorted, as triples of path, the entry's
# own name and its name below $relative. $dir is in the form `file join` gives, so an entry's path is the directory, "/"
# (unless the directory ends with one already, as "/" does) and its name; an entry's name is
# never taken for a volume or a user's home ("~name") that way.
proc ::stowage::ChildEntries {dir relative} {
    set entries [glob -nocomplain -tails -directory $dir *]
    lappend entries {*}[glob -nocomplain -tails -directory $dir -types hidden *]
    set separator [expr {[string index $dir end] eq "/" ? "" : "/"}]
    set triples {}
    foreach entry [lsort -unique $entries] {
        if {$entry eq "." || $entry eq ".."} continue
        lappend triples $dir$separator$entry $entry [expr {$relative eq "" ? $entry : "$relative/$entry"}]
    }
    return $triples
}

# The entries directly in $dir as ChildEntries gives them, each followed by its `file type`.
# The writer package lists a directory of the operating system itself, types included; one that
# a mounted file system has a say in (or any it cannot read) is listed by glob and `file type`.
proc ::stowage::TypedChildEntries {dir relative} {
    if {[info commands ::stowage::listDirectory] ne ""} {
        lassign [::stowage::listDirectory $dir $relative] listed entries
        if {$listed} {
            return $entries
        }
    }
    set result {}
    foreach {path entry name} [ChildEntries $dir $relative] {
        lappend result $path $entry $name [file type $path]
    }
    return $result
}

# Calls an addtree -progress command, if any, in the global scope after a
# member is stored.
proc ::stowage::Progress {progress path name stored} {
    if {$progress ne ""} {
        uplevel #0 [list {*}$progress $path $name $stored]
    }
}

# Entries below $dir, sorted, each directory before its contents, as triples of
# path, name relative to the tree's root (with "/" separators) and `file type`.
# Links are reported as links and not followed, so a tree that links back into
# itself ends.
proc ::stowage::TreeEntries {dir relative} {
    set result {}
    TreeEntriesInto result [file join $dir] $relative
    return $result
}

# Appends the entries below $dir (in the form `file join` gives) to the caller's list $resultVar.
proc ::stowage::TreeEntriesInto {resultVar dir relative} {
    upvar 1 $resultVar result
    foreach {path entry name type} [TypedChildEntries $dir $relative] {
        lappend result $path $name $type
        if {$type eq "directory"} {
            TreeEntriesInto result $path $name
        }
    }
}

# The entries below $dir with symbolic links followed, sorted, each directory before its
# contents, as triples of path, name relative to the tree's root and type: "directory" for a
# directory or a link to one (walked under the link's name), else the `file type` of what the
# entry leads to ("file" for a regular file or a link to one). Refuses, naming the link, a link
# that leads nowhere (a missing target or a loop of links) and a link to a directory that
# contains it, which would make the tree endless. For each link whose target lies outside $dir,
# $onOutside (a command prefix, if given) is called with the link's path and its target's.
proc ::stowage::FollowedTreeEntries {dir {onOutside ""}} {
    set dir [file join $dir]
    set root [RealPath $dir]
    set result {}
    FollowedEntriesInto result $dir "" [list $root] $root $onOutside
    return $result
}

# The prefix form of FollowedTreeEntries, as TreeMembers is of TreeEntries.
proc ::stowage::FollowedTreeMembers {dir prefix {onOutside ""}} {
    return [WithPrefix [FollowedTreeEntries $dir $onOutside] $prefix]
}

# A path with every symbolic link in it resolved, the last component's included.
proc ::stowage::RealPath {path} {
    return [file dirname [file normalize [file join $path __quenlet_leaf__]]]
}

# Appends the entries below $dir, named below $relative, to the caller's $resultVar. $ancestors
# holds the resolved paths of $dir and of every directory above it in the walk.
proc ::stowage::FollowedEntriesInto {resultVar dir relative ancestors root onOutside} {
    upvar 1 $resultVar result
    foreach {path entry name type} [TypedChildEntries $dir $relative] {
        set real [lindex $ancestors end]/$entry
        if {$type eq "link"} {
            if {![file exists $path]} {
                return -code error "symbolic link \"$path\" leads nowhere: its target \"[file readlink $path]\"\
                    does not exist or is a loop of links"
            }
            set real [RealPath $path]
            set type [file type $real]
            if {$onOutside ne "" && $real ne $root && [string first $root/ $real] != 0} {
                {*}$onOutside $path $real
            }
            if {$type eq "directory"} {
                foreach ancestor $ancestors {
                    if {$real eq $ancestor || [string first $real/ $ancestor] == 0} {
                        return -code error "symbolic link \"$path\" makes a cycle: it leads to\
                            \"$real\", a directory that holds the link itself"
                    }
                }
            }
        }
        lappend result $path $name $type
        if {$type eq "directory"} {
            FollowedEntriesInto result $path $name [list {*}$ancestors $real] $root $onOutside
        }
    }
}
