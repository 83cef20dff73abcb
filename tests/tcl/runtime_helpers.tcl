# Shared helpers of the runtime suites: programs made from build/quenlet's own core plus
# members chosen by each test, and a runner that reports exit status and output.
namespace eval rtfix {
    variable build $::env(QUENLET_BUILD)
    variable source $::env(QUENLET_SOURCE)
    variable root [file join [expr {[info exists ::env(TMPDIR)] ? $::env(TMPDIR) : "/tmp"}] \
        "runtime-test-[pid]-[clock clicks]"]
    variable count 0
    variable core {}
    file mkdir $root
}
lappend auto_path [file join $rtfix::source lib]

proc rtfix::spit {path data} {
    file mkdir [file dirname $path]
    set f [open $path wb]
    puts -nonewline $f [encoding convertto utf-8 $data]
    close $f
}

# The runtime's core as a mount of build/quenlet reports it: {host offset headers}.
proc rtfix::core {} {
    variable core
    variable build
    if {$core eq {}} {
        set runtime [file join $build quenlet]
        balevfs::mount -infoarray ::rtfix::info $runtime /rtfix-core
        balevfs::unmount /rtfix-core
        set core [list $runtime $::rtfix::info(offset) $::rtfix::info(headers)]
    }
    return $core
}

# The core's records without those of the members named in `names`: their bytes stay in the
# program, but no record leads to them.
proc rtfix::coreWithout {names} {
    lassign [core] runtime offset headers
    set kept {}
    for {set at 0} {$at < [string length $headers]} {incr at 256} {
        set record [string range $headers $at [expr {$at + 255}]]
        if {[string trimright [string range $record 6 133] \0] ni $names} {
            append kept $record
        }
    }
    return [list $runtime $offset $kept]
}

# Makes a program: the runtime and its core (less the core members named in `without`), then
# `members` (pairs of member name and text, in this order). Returns the program's path.
proc rtfix::program {members {without {}}} {
    variable root
    variable count
    quenlet::loadStowage
    package require stowage::balefile
    set dir [file join $root m[incr count]]
    set program [file join $root prog$count]
    set chan [open $program {WRONLY CREAT TRUNC BINARY}]
    set handle [stowage::balefile::startFromCore $chan {*}[coreWithout $without]]
    foreach {name text} $members {
        set path [file join $dir $name]
        spit $path $text
        stowage::balefile::add $handle $path -name $name
    }
    stowage::balefile::finish $handle
    close $chan
    file attributes $program -permissions 0755
    return $program
}

# How long one program that a test starts may run. A broken runtime that never ends (say, one
# left waiting in Tk's event loop) fails its test after this long instead of holding the suite
# until ctest gives up on it.
set rtfix::bound [expr {[info exists ::env(QUENLET_CHILD_SECONDS)] ? $::env(QUENLET_CHILD_SECONDS) : 15}]

# The command line with the time bound in front: `timeout` stops the program (and, should it
# not stop, kills it a few seconds later).
proc rtfix::bounded {command} {
    variable bound
    return [list timeout -k 5 $bound {*}$command]
}

# Runs a command line within the time bound; returns {status stdout stderr}. `stdin` is fed to
# the program; `environment` holds pairs of variable name and value for it (an empty value
# removes it). A program stopped at the bound gets the status "timed out after N s".
proc rtfix::run {command {stdin ""} {environment {}}} {
    variable root
    variable bound
    set errFile [file join $root stderr[incr ::rtfix::count]]
    set outFile [file join $root stdout$::rtfix::count]
    set prefix {}
    foreach {name value} $environment {
        lappend prefix {*}[expr {$value eq "" ? [list -u $name] : [list $name=$value]}]
    }
    if {$prefix ne ""} {
        set command [list env {*}$prefix {*}$command]
    }
    set code [catch {exec -ignorestderr {*}[bounded $command] >$outFile 2>$errFile << $stdin} message options]
    set status 0
    if {$code} {
        lassign [dict get $options -errorcode] kind pid childStatus
        set status [expr {$kind eq "CHILDSTATUS" ? $childStatus : "error: $message"}]
        if {$status in {124 137}} {
            set status "timed out after $bound s: [lindex $command 0]"
        }
    }
    return [list $status [slurp $outFile] [slurp $errFile]]
}

# A Python script that runs the command line given after a file name with its standard output
# and error on a pseudo-terminal (the pty module) and its standard input from /dev/null, writes
# what the terminal got into the file, and exits with the program's status.
proc rtfix::terminalRunner {} {
    variable root
    set runner [file join $root on-terminal.py]
    if {![file exists $runner]} {
        spit $runner {
import os, pty, subprocess, sys
master, slave = pty.openpty()
child = subprocess.Popen(sys.argv[2:], stdin=subprocess.DEVNULL, stdout=slave, stderr=slave)
os.close(slave)
output = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:  # EIO: the program has closed the terminal
        break
    if not chunk:
        break
    output += chunk
with open(sys.argv[1], "wb") as screen:
    screen.write(output)
sys.exit(child.wait())
}
    }
    return $runner
}

# Runs a program at a terminal (see rtfix::terminalRunner) within the time bound; returns
# {status output}, the output as the terminal got it, carriage returns included.
proc rtfix::runOnTerminal {command {environment {}}} {
    variable root
    set received [file join $root terminal[incr ::rtfix::count]]
    lassign [run [list $::env(PYTHON) [terminalRunner] $received {*}$command] "" $environment] status
    return [list $status [rawText $received]]
}

# A file's bytes as UTF-8 text, line ends untouched.
proc rtfix::rawText {path} {
    set f [open $path rb]
    set bytes [read $f]
    close $f
    return [encoding convertfrom utf-8 $bytes]
}

# The lines a terminal shows after `text`: a carriage return takes the cursor back to the
# start of the line, and what follows overwrites what stood there.
proc rtfix::screen {text} {
    set lines {}
    # Line ends at the very end leave only the cursor on an empty line.
    set text [string trimright $text \r\n]
    foreach line [split [string map {\r\r\n \n \r\n \n} $text] \n] {
        set shown ""
        foreach part [split $line \r] {
            set shown $part[string range $shown [string length $part] end]
        }
        lappend lines [string trimright $shown]
    }
    return $lines
}

# A file's text without its final line breaks, read in the system encoding as the
# programs that wrote it did.
proc rtfix::slurp {path} {
    set f [open $path r]
    set text [read $f]
    close $f
    return [string trimright $text \n]
}

proc rtfix::cleanup {} {
    variable root
    file delete -force $root
}
