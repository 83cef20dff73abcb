# Shared helpers of the suites that drive the Windows programs under Wine from the Linux
# shell: Windows paths, running a program with a time bound, and programs made from
# quenlet.exe's own core plus members chosen by each test.
namespace eval winefix {
    variable build $::env(QUENLET_WIN_BUILD)
    variable hostBuild $::env(QUENLET_HOST_BUILD)
    variable source $::env(QUENLET_SOURCE)
    variable root [file join [expr {[info exists ::env(TMPDIR)] ? $::env(TMPDIR) : "/tmp"}] \
        "wine-test-[pid]-[clock clicks]"]
    variable count 0
    variable core {}
    variable bound [expr {[info exists ::env(QUENLET_CHILD_SECONDS)] ? max($::env(QUENLET_CHILD_SECONDS), 60) : 60}]
    file mkdir $root
}
lappend auto_path [file join $winefix::source lib]

# A Linux path as Windows programs under Wine reach it: through drive Z:.
proc winefix::winPath {path} {
    return Z:[file normalize $path]
}

proc winefix::spit {path data {encoding utf-8}} {
    file mkdir [file dirname $path]
    set f [open $path wb]
    puts -nonewline $f [encoding convertto $encoding $data]
    close $f
}

proc winefix::slurp {path} {
    set f [open $path rb]
    set data [read $f]
    close $f
    return $data
}

# A text file a Windows program wrote: UTF-8, lines ending in CRLF.
proc winefix::slurpUtf8 {path} {
    return [string map {\r\n \n} [encoding convertfrom utf-8 [slurp $path]]]
}

# Runs `wine` with the arguments (environment additions as a dict); returns
# {status stdout stderr}. A program that outlives the bound is stopped and reported as 124.
proc winefix::wine {arguments {environment {}}} {
    variable root
    variable bound
    # Only the variables named change, and only they are put back: unsetting the whole env
    # array would cut it off from the process's environment.
    set saved {}
    foreach {name value} $environment {
        if {[info exists ::env($name)]} {dict set saved $name $::env($name)} else {dict set saved $name ""}
        set ::env($name) $value
    }
    set out [file join $root stdout.txt]
    set err [file join $root stderr.txt]
    try {
        set status 0
        if {[catch {exec timeout -k 5 $bound wine {*}$arguments >$out 2>$err} message options]} {
            set code [dict get $options -errorcode]
            if {[lindex $code 0] eq "CHILDSTATUS"} {
                set status [lindex $code 2]
            } else {
                return -options $options $message
            }
        }
    } finally {
        foreach {name value} $saved {
            if {$value eq ""} {unset -nocomplain ::env($name)} else {set ::env($name) $value}
        }
    }
    return [list $status [slurpUtf8 $out] [slurpUtf8 $err]]
}

# The core of quenlet.exe as a mount of it reports it: {host offset headers}.
proc winefix::core {} {
    variable core
    variable build
    if {$core eq {}} {
        set runtime [file join $build quenlet.exe]
        balevfs::mount -infoarray ::winefix::info $runtime /winefix-core
        balevfs::unmount /winefix-core
        set core [list $runtime $::winefix::info(offset) $::winefix::info(headers)]
    }
    return $core
}

# Makes a Windows program: quenlet.exe and its core, then `members` (pairs of member name and
# text, in this order). Returns its path.
proc winefix::program {members {name {}}} {
    variable root
    variable count
    quenlet::loadStowage
    package require stowage::balefile
    incr count
    set dir [file join $root m$count]
    if {$name eq {}} {set name prog$count.exe}
    set program [file join $root $name]
    set chan [open $program {WRONLY CREAT TRUNC BINARY}]
    set handle [stowage::balefile::startFromCore $chan {*}[core]]
    foreach {member text} $members {
        set path [file join $dir $member]
        spit $path $text
        stowage::balefile::add $handle $path -name $member
    }
    stowage::balefile::finish $handle
    close $chan
    return $program
}

# Runs a Windows program with a command line given byte for byte (launch.exe passes it to
# CreateProcessW unchanged). Returns {status stdout stderr}.
proc winefix::launch {commandLine {environment {}}} {
    variable root
    variable build
    variable count
    set file [file join $root cmdline[incr count].txt]
    spit $file $commandLine
    return [wine [list [file join $build tests bin launch.exe] [winPath $file]] $environment]
}

# The suite's scratch folder goes when tcltest cleans up at the end of the suite.
proc ::tcltest::cleanupTestsHook {} {
    file delete -force $::winefix::root
}
