# Runs one of the platform-neutral script suites in a Windows shell under Wine:
#   quenletsh.exe run_suite.tcl RUNTEST SUITE ?tcltest options?
# The suites make their fixtures below $env(TMPDIR) (else /tmp). On Windows "/tmp" names a
# folder on the current drive without saying which, so they get the Windows temporary
# folder of the Wine prefix, with its drive, instead.
set ::env(TMPDIR) [file normalize [expr {[info exists ::env(TEMP)] ? $::env(TEMP) : "C:/windows/temp"}]]
# The suites are UTF-8 files, and read as such on Linux, whose system encoding that is; on
# Windows "source" would read them in the ANSI code page. (Tcl's exec and file names on
# Windows use the Unicode interfaces, which the system encoding does not touch.)
encoding system utf-8
set runtest [lindex $argv 0]
set argv [lrange $argv 1 end]
set argv0 $runtest
source $runtest
