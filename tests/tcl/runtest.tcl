# Runs one tcltest suite and exits non-zero when any test failed, so that ctest sees failures.
# A suite none of whose tests failed but some of which could not run here (a constraint such
# as a private mount namespace was not met) exits with 77, which ctest reports as skipped.
# Usage: quenletsh runtest.tcl SUITE.test ?tcltest options?
package require tcltest 2.2
namespace import ::tcltest::*

set suite [file normalize [lindex $argv 0]]
::tcltest::configure -testdir [file dirname $suite]
eval ::tcltest::configure [lrange $argv 1 end]

# Tests source shared helpers from the same folder.
set ::quenlet_test_dir [file dirname $suite]
source $suite

set failed $::tcltest::numTests(Failed)
set skipped $::tcltest::numTests(Skipped)
set total $::tcltest::numTests(Total)
set reasons [lsort [array names ::tcltest::skippedBecause]]
::tcltest::cleanupTests
if {$total == 0} {
    puts stderr "no tests ran in $suite"
    exit 1
}
if {$failed > 0} {
    exit 1
}
if {$skipped > 0} {
    puts "$skipped of $total tests skipped here[expr {[llength $reasons] ? " (constraints not met: [join $reasons {, }])" : ""}]"
    exit 77
}
exit 0
