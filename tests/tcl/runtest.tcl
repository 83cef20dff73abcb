# Runs one tcltest suite and exits non-zero when any test failed, so that ctest sees failures.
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
set total $::tcltest::numTests(Total)
::tcltest::cleanupTests
if {$total == 0} {
    puts stderr "no tests ran in $suite"
    exit 1
}
exit [expr {$failed > 0}]
