# quenlet-wrap: turns a directory holding main.tcl into a setup program, one file made of
# a copy of the runtime, the runtime's core members, the application's boot.tcl and
# splash.tcl (when it has them) and the application's other files.
#
#   quenlet-wrap APPDIR -o OUTPUT ?-splash FILE? ?-method zlib|none? ?-level 1-9? ?-password TEXT?
#
# This script is the application of build/quenlet-wrap, which copies its own runtime and
# core (the host file up to ::quenlet::info(offset), and the records in
# ::quenlet::info(headers)). Run by quenletsh, it takes the runtime to copy from
# "-runtime FILE" instead. The output is written beside OUTPUT under a temporary name and
# renamed only once complete, so a failure leaves nothing behind.

namespace eval ::wrap {
    variable usage "usage: quenlet-wrap APPDIR -o OUTPUT ?-splash FILE? ?-method zlib|none?\
        ?-level 1-9? ?-password TEXT?"
    # Option words and whether each takes a value, in the order the usage lists them.
    variable optionWords {-o -splash -method -level -password -runtime}
}

proc ::wrap::fail {message} {
    return -code error -errorcode {QUENLET WRAP} $message
}

proc ::wrap::parseArguments {words} {
    variable usage
    variable optionWords
    set settings [dict create -method zlib -level 9 -splash "" -password "" -runtime "" -o ""]
    set positional {}
    for {set i 0} {$i < [llength $words]} {incr i} {
        set word [lindex $words $i]
        if {[string index $word 0] ne "-" || $word eq "-"} {
            lappend positional $word
            continue
        }
        if {$word ni $optionWords} {
            fail "bad option \"$word\": must be [join $optionWords {, }]\n$usage"
        }
        if {$i + 1 >= [llength $words]} {
            fail "no argument given for $word"
        }
        dict set settings $word [lindex $words [incr i]]
    }
    if {[llength $positional] != 1 || [dict get $settings -o] eq ""} {
        fail $usage
    }
    if {[dict get $settings -method] ni {zlib none}} {
        fail "bad method \"[dict get $settings -method]\": must be zlib or none"
    }
    set level [dict get $settings -level]
    if {![string is integer -strict $level] || $level < 1 || $level > 9} {
        fail "bad level \"$level\": must be an integer from 1 to 9"
    }
    dict set settings appdir [lindex $positional 0]
    return $settings
}

# Everything below $dir but directories, as pairs of path and member name, sorted; links to
# directories are not followed. The writers' own tree walk (lib/stowage/common.tcl) joins
# names so that one such as "~notes.txt" stays a file name, not a user's home directory.
proc ::wrap::treeFiles {dir} {
    set result {}
    foreach {path name type} [::stowage::TreeEntries $dir ""] {
        if {$type ne "directory"} {
            lappend result $path $name
        }
    }
    return $result
}

# Everything the archive gets, checked before a byte is written: a list of pairs of path
# and member name, splash.tcl first when there is one.
proc ::wrap::collectMembers {settings} {
    set appdir [dict get $settings appdir]
    if {![file isdirectory $appdir]} {
        fail "\"$appdir\" is not a directory"
    }
    if {![file isfile [file join $appdir main.tcl]]} {
        fail "\"$appdir\" holds no main.tcl: the application starts from it"
    }
    set splash [dict get $settings -splash]
    set files [treeFiles $appdir]
    set members {}
    # An application's own boot.tcl replaces the runtime's; like everything the boot
    # needs, it has to stand in front of splash.tcl.
    set names [dict create {*}[lreverse $files]]
    if {[dict exists $names boot.tcl]} {
        lappend members [dict get $names boot.tcl] boot.tcl
    }
    if {$splash eq "" && [dict exists $names splash.tcl]} {
        set splash [dict get $names splash.tcl]
    }
    if {$splash ne ""} {
        if {![file isfile $splash]} {
            fail "splash script \"$splash\" is not a file"
        }
        lappend members $splash splash.tcl
    }
    foreach {path name} $files {
        if {$name in {boot.tcl splash.tcl}} continue
        if {![file isfile $path]} {
            fail "\"$path\" is not a regular file"
        }
        lappend members $path $name
    }
    foreach {path name} $members {
        if {![file readable $path] || [catch {close [open $path rb]} message]} {
            fail "cannot read \"$path\""
        }
        if {[string length [encoding convertto utf-8 $name]] > 128} {
            fail "member name \"$name\" is longer than 128 bytes"
        }
    }
    return $members
}

# Refuses an output path inside the application directory: it would wrap itself.
proc ::wrap::checkOutput {settings} {
    set appdir [file normalize [dict get $settings appdir]]
    set output [file normalize [dict get $settings -o]]
    if {$output eq $appdir || [string first $appdir/ $output] == 0} {
        fail "output \"[dict get $settings -o]\" lies inside the application directory \"[dict get $settings appdir]\""
    }
    if {[file isdirectory $output]} {
        fail "output \"[dict get $settings -o]\" is a directory"
    }
    if {![file isdirectory [file dirname $output]]} {
        fail "no directory \"[file dirname $output]\" for the output"
    }
    return $output
}

# The runtime to copy: the running one, or the one named by -runtime. Returns the host file,
# the end of its core and the core's records.
proc ::wrap::runtimeCore {settings} {
    set runtime [dict get $settings -runtime]
    if {$runtime eq ""} {
        if {![info exists ::quenlet::info(offset)]} {
            fail "not running inside the runtime: name the runtime to copy with -runtime"
        }
        return [list [info nameofexecutable] $::quenlet::info(offset) $::quenlet::info(headers)]
    }
    if {![file isfile $runtime]} {
        fail "runtime \"$runtime\" is not a file"
    }
    set mountPoint /quenlet-wrap-runtime
    balevfs::mount -infoarray ::wrap::core $runtime $mountPoint
    balevfs::unmount $mountPoint
    if {![info exists ::wrap::core(offset)]} {
        fail "runtime \"$runtime\" carries no core (no boot.tcl)"
    }
    return [list $runtime $::wrap::core(offset) $::wrap::core(headers)]
}

proc ::wrap::run {words} {
    quenlet::loadStowage
    package require stowage::balefile

    set settings [parseArguments $words]
    set output [checkOutput $settings]
    set members [collectMembers $settings]
    lassign [runtimeCore $settings] host offset headers

    set partial [file join [file dirname $output] .[file tail $output].partial[pid]]
    set chan [open $partial {WRONLY CREAT TRUNC BINARY}]
    try {
        set memberOptions [list -method [dict get $settings -method] -level [dict get $settings -level]]
        set handle [stowage::balefile::startFromCore $chan $host $offset $headers {*}$memberOptions]
        puts "quenlet-wrap: runtime and [expr {[string length $headers] / 256}] core members from $host"
        set password [dict get $settings -password]
        set total 0
        foreach {path name} $members {
            set options {}
            # The start-up scripts stay readable: main.tcl sets the password for the rest.
            if {$password ne "" && $name ni {boot.tcl main.tcl splash.tcl}} {
                lappend options -password $password
            }
            set stored [stowage::balefile::add $handle $path -name $name {*}$options]
            incr total $stored
            puts "  $name ([file size $path] bytes, $stored stored)"
        }
        stowage::balefile::finish $handle
        close $chan
        file attributes $partial -permissions 0755
        file rename -force $partial $output
    } on error {message info} {
        catch {close $chan}
        file delete -force $partial
        return -options $info $message
    }
    puts "quenlet-wrap: wrote $output ([file size $output] bytes, [expr {[llength $members] / 2}] application members)"
}

if {[info commands ::tk] ne ""} {
    wm withdraw .
}
if {[catch {::wrap::run $::argv} message]} {
    puts stderr "quenlet-wrap: $message"
    if {[info exists ::env(QUENLET_WRAP_TRACE)]} { puts stderr $::errorInfo }
    exit 1
}
exit 0
