# quenlet-wrap: turns a directory holding main.tcl into a setup program, one file made of
# a copy of the runtime, the runtime's core members, the application's boot.tcl and
# splash.tcl (when it has them) and the application's other files.
#
#   quenlet-wrap APPDIR -o OUTPUT ?-splash FILE? ?-method zlib|none? ?-level 1-9? ?-password TEXT? ?-v?
#   quenlet-wrap -h|--help|--version
#
# This script is the application of build/quenlet-wrap, which copies its own runtime and
# core (the host file up to ::quenlet::info(offset), and the records in
# ::quenlet::info(headers)). Run by quenletsh, it takes the runtime to copy from
# "-runtime FILE" instead. The output is written beside OUTPUT under a temporary name and
# renamed only once complete, so a failure leaves nothing behind.
#
# What it prints: with -v, a line for the runtime, one per member and one at the end; else,
# on a terminal, one progress line redrawn in place that ends as the closing line; else the
# closing line alone.

namespace eval ::wrap {
    # Members the boot reads before splash.tcl and main.tcl: an application's own boot.tcl
    # (it replaces the runtime's) and quenlet-tool (it makes the program a command-line tool).
    # They stand in front of splash.tcl and are never encrypted. (How the start-up stops
    # after splash.tcl: the comment at the top of src/startup/boot.cpp.)
    variable bootMembers {boot.tcl quenlet-tool}
    variable usage "usage: quenlet-wrap APPDIR -o OUTPUT ?-splash FILE? ?-method zlib|none?\
        ?-level 1-9? ?-password TEXT? ?-v?"
    # Option words, in the order the help lists them, and what each is: one that takes a
    # value, a flag, or a request that is answered instead of wrapping.
    variable options {
        -o value -splash value -method value -level value -password value -runtime value
        -v flag -h help --help help --version version
    }
}

proc ::wrap::fail {message} {
    return -code error -errorcode {QUENLET WRAP} $message
}

# The settings of a run, as a dictionary of the option words and "appdir"; "action" is
# "wrap", or "help" or "version" when one of those was asked for (they end the parsing).
proc ::wrap::parseArguments {words} {
    variable usage
    variable options
    set settings [dict create action wrap -method zlib -level 9 -splash "" -password "" -runtime "" -o "" -v 0]
    set positional {}
    for {set i 0} {$i < [llength $words]} {incr i} {
        set word [lindex $words $i]
        if {[string index $word 0] ne "-" || $word eq "-"} {
            lappend positional $word
            continue
        }
        if {![dict exists $options $word]} {
            fail "bad option \"$word\": must be [join [dict keys $options] {, }]\n$usage"
        }
        switch -exact -- [dict get $options $word] {
            help - version {
                return [dict create action [dict get $options $word]]
            }
            flag {
                dict set settings $word 1
            }
            value {
                if {$i + 1 >= [llength $words]} {
                    fail "no argument given for $word"
                }
                dict set settings $word [lindex $words [incr i]]
            }
        }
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

proc ::wrap::helpText {} {
    variable usage
    return [string trim [string map [list @USAGE@ $usage] {
@USAGE@
       quenlet-wrap -h|--help|--version

Makes one self-contained program from APPDIR, a directory that holds main.tcl: a copy of
the runtime and its core, then APPDIR/boot.tcl and splash.tcl when there are ones, then
the other files of APPDIR in their layout. At run time they lie under /quenletvfs, and
the program starts splash.tcl (when there is one), then main.tcl. A file named
quenlet-tool in APPDIR makes the program a command-line tool: it starts without Tk, and
all of its arguments are left to main.tcl.

  -o OUTPUT          the program to write. It is written beside OUTPUT under another
                     name and renamed once complete: a failure leaves nothing behind.
  -splash FILE       the splash script, instead of APPDIR/splash.tcl
  -method zlib|none  how the application's files are stored (default zlib)
  -level 1-9         the zlib compression level (default 9)
  -password TEXT     encrypts the application's files with RC4 keyed with TEXT, all
                     but those the start-up reads (boot.tcl, quenlet-tool, splash.tcl
                     and main.tcl); main.tcl calls "balevfs::setPassword TEXT" before
                     it reads the others.
                     This keeps casual eyes and naive scanners out, nothing more: the
                     program must carry the password to read its own files, so anyone
                     who has the program can read them too. It protects no secret.
  -runtime FILE      copies the runtime and its core from FILE, not from this program;
                     "-runtime windows" takes the Windows runtime (QUENLET_WINDOWS_RUNTIME,
                     else build-win/quenlet.exe beside this tool's build) and makes a
                     Windows program. A signed runtime is refused: wrap first,
                     then sign the program written
  -v                 lists every member as it is written
  -h, --help         prints this help and exits
  --version          prints the versions of Quenlet, Tcl and Tk and exits

On a terminal, one line shows the files and bytes written so far out of the total;
otherwise one line at the end says what was written. An error is reported on standard
error with exit status 1.}]]
}

proc ::wrap::versionText {} {
    set versions [quenlet::version]
    return "quenlet-wrap (Quenlet) [dict get $versions Quenlet]\nTcl [dict get $versions Tcl], Tk [dict get $versions Tk]"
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
    variable bootMembers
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
    # Like everything the boot needs, its members stand in front of splash.tcl.
    set names [dict create {*}[lreverse $files]]
    foreach name $bootMembers {
        if {[dict exists $names $name]} {
            lappend members [dict get $names $name] $name
        }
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
        if {$name in $bootMembers || $name eq "splash.tcl"} continue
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

# "-runtime windows": the Windows runtime, named by QUENLET_WINDOWS_RUNTIME, else the one the
# Windows build beside this tool's build made (build-win/quenlet.exe next to build/).
proc ::wrap::windowsRuntime {} {
    if {[info exists ::env(QUENLET_WINDOWS_RUNTIME)] && $::env(QUENLET_WINDOWS_RUNTIME) ne ""} {
        return $::env(QUENLET_WINDOWS_RUNTIME)
    }
    set beside [file join [file dirname [file dirname [file normalize [info nameofexecutable]]]] build-win quenlet.exe]
    if {![file isfile $beside]} {
        fail "no Windows runtime at \"$beside\": build it (tools/setup.sh makes build-win/quenlet.exe),\
            or name it with QUENLET_WINDOWS_RUNTIME or -runtime FILE"
    }
    return $beside
}

# A signed runtime cannot be copied: the copy keeps the header that names the certificate
# table, but neither the table nor what it signs. Programs are wrapped first, then signed.
proc ::wrap::checkUnsigned {runtime} {
    if {[llength [quenlet::certificateTable $runtime]]} {
        fail "runtime \"$runtime\" carries an Authenticode signature, which wrapping would break:\
            wrap an unsigned runtime, then sign the program that quenlet-wrap writes"
    }
}

# The runtime to copy: the running one, or the one named by -runtime. Returns the host file,
# the end of its core and the core's records.
proc ::wrap::runtimeCore {settings} {
    set runtime [dict get $settings -runtime]
    if {$runtime eq ""} {
        if {![info exists ::quenlet::info(offset)]} {
            fail "not running inside the runtime: name the runtime to copy with -runtime"
        }
        checkUnsigned [info nameofexecutable]
        return [list [info nameofexecutable] $::quenlet::info(offset) $::quenlet::info(headers)]
    }
    if {$runtime eq "windows" && ![file exists $runtime]} {
        set runtime [windowsRuntime]
    }
    if {![file isfile $runtime]} {
        fail "runtime \"$runtime\" is not a file"
    }
    checkUnsigned $runtime
    set mountPoint /quenlet-wrap-runtime
    balevfs::mount -infoarray ::wrap::core $runtime $mountPoint
    balevfs::unmount $mountPoint
    if {![info exists ::wrap::core(offset)]} {
        fail "runtime \"$runtime\" carries no core (no boot.tcl)"
    }
    return [list $runtime $::wrap::core(offset) $::wrap::core(headers)]
}

# --- what a run prints ----------------------------------------------------------------------

namespace eval ::wrap::report {
    # "members" (-v: a line per member), "progress" (a terminal: one line redrawn in place) or
    # "summary" (the closing line alone).
    variable mode summary
    # The text on the progress line now, and when it was drawn (milliseconds).
    variable shown ""
    variable drawnAt 0
    # Least time between two redraws of the progress line.
    variable interval 100
}

# Chooses the mode; on a terminal, draws the progress line at nothing done out of `total`
# (a pair of files and bytes).
proc ::wrap::report::start {verbose total} {
    variable mode
    variable drawnAt
    if {$verbose} {
        set mode members
    } elseif {[quenlet::isTerminal stdout]} {
        set mode progress
        progress {0 0} $total
        set drawnAt [clock milliseconds]
    } else {
        set mode summary
    }
}

proc ::wrap::report::runtime {text} {
    variable mode
    if {$mode eq "members"} {
        puts $text
    }
}

# One member written; `done` and `total` are pairs of files and bytes. The progress line is
# redrawn for the last member, and before it at most every `interval` ms.
proc ::wrap::report::member {text done total} {
    variable mode
    variable drawnAt
    variable interval
    switch -exact -- $mode {
        members { puts $text }
        progress {
            set now [clock milliseconds]
            if {$done eq $total || $now - $drawnAt >= $interval} {
                progress $done $total
                set drawnAt $now
            }
        }
    }
}

proc ::wrap::report::progress {done total} {
    lassign $done files bytes
    lassign $total totalFiles totalBytes
    draw "quenlet-wrap: $files of $totalFiles files, [sizeText $bytes] of [sizeText $totalBytes]"
}

# The closing line: on a terminal it takes the place of the progress line.
proc ::wrap::report::closing {text} {
    variable mode
    variable shown
    if {$mode eq "progress"} {
        draw $text
        set shown ""
        puts ""
    } else {
        puts $text
    }
}

# Ends a progress line that is showing, so that an error message starts a line of its own.
proc ::wrap::report::interrupted {} {
    variable shown
    if {$shown ne ""} {
        set shown ""
        puts ""
        flush stdout
    }
}

# Redraws the terminal line: back to its start, the new text, blanks over what is left of
# the old one.
proc ::wrap::report::draw {text} {
    variable shown
    set blanks [expr {max(0, [string length $shown] - [string length $text])}]
    puts -nonewline "\r$text[string repeat " " $blanks]"
    flush stdout
    set shown $text
}

proc ::wrap::report::sizeText {bytes} {
    foreach {unit scale} {GB 1e9 MB 1e6 kB 1e3} {
        if {$bytes >= $scale} {
            return [format "%.1f %s" [expr {$bytes / $scale}] $unit]
        }
    }
    return "$bytes bytes"
}

# --- the run ---------------------------------------------------------------------------------

proc ::wrap::run {words} {
    variable bootMembers
    set settings [parseArguments $words]
    switch -exact -- [dict get $settings action] {
        help {
            puts [helpText]
            return
        }
        version {
            puts [versionText]
            return
        }
    }
    quenlet::loadStowage
    package require stowage::balefile

    set output [checkOutput $settings]
    set members [collectMembers $settings]
    lassign [runtimeCore $settings] host offset headers
    set totalBytes 0
    foreach {path name} $members {
        incr totalBytes [file size $path]
    }
    set total [list [expr {[llength $members] / 2}] $totalBytes]
    report::start [dict get $settings -v] $total

    set partial [file join [file dirname $output] .[file tail $output].partial[pid]]
    set chan [open $partial {WRONLY CREAT TRUNC BINARY}]
    try {
        set memberOptions [list -method [dict get $settings -method] -level [dict get $settings -level]]
        set handle [stowage::balefile::startFromCore $chan $host $offset $headers {*}$memberOptions]
        report::runtime "quenlet-wrap: runtime and [expr {[string length $headers] / 256}] core members from $host"
        set password [dict get $settings -password]
        set files 0
        set bytes 0
        foreach {path name} $members {
            set options {}
            # The start-up scripts stay readable: main.tcl sets the password for the rest.
            if {$password ne "" && $name ni [list {*}$bootMembers main.tcl splash.tcl]} {
                lappend options -password $password
            }
            set size [file size $path]
            set stored [stowage::balefile::add $handle $path -name $name {*}$options]
            incr files
            incr bytes $size
            report::member "  $name ($size bytes, $stored stored)" [list $files $bytes] $total
        }
        stowage::balefile::finish $handle
        close $chan
        # Executable where files carry permissions; on Windows the name makes a program.
        if {$::tcl_platform(platform) eq "unix"} {
            file attributes $partial -permissions 0755
        }
        file rename -force $partial $output
    } on error {message info} {
        catch {close $chan}
        file delete -force $partial
        # Errors of the channel name it as Tcl knows it ("file5"); the user knows the output.
        return -options $info [string map [list "\"$chan\"" "\"$output\""] $message]
    }
    report::closing "quenlet-wrap: wrote $output ([file size $output] bytes, [lindex $total 0] application members)"
}

if {[info commands ::tk] ne ""} {
    wm withdraw .
}
if {[catch {::wrap::run $::argv} message]} {
    ::wrap::report::interrupted
    puts stderr "quenlet-wrap: $message"
    if {[info exists ::env(QUENLET_WRAP_TRACE)]} { puts stderr $::errorInfo }
    exit 1
}
exit 0
