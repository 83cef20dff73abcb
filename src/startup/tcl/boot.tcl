# boot.tcl: the last member of the runtime's core. It runs once Tcl, Tk, Tile and the PNG
# format are up (or, with no display reachable or in a command-line tool, Tcl alone) and
# decides whether the archive carries an application: a wrapped program has "main.tcl" (or
# "splash.tcl", right after whose directory entry the start-up pauses, so "main.tcl" may not
# be visible yet: see the comment at the top of src/startup/boot.cpp).

# The core's packages (lib/itcl, lib/thread, lib/tile, lib/stowage) are found through
# lib, which init.tcl has put on auto_path; make sure it comes first. (The runtime keeps
# the machine's own package directories off auto_path altogether.)
set ::auto_path [linsert [lsearch -all -inline -not -exact $::auto_path /quenletvfs/lib] 0 /quenletvfs/lib]

# Tcl modules (msgcat, http, tcltest...) lie in lib/tcl/tcl8, as on the build machine.
if {[file isdirectory /quenletvfs/lib/tcl/tcl8]} {
    ::tcl::tm::path add /quenletvfs/lib/tcl/tcl8
}

set ::quenlet::wrapped [expr {[file exists /quenletvfs/main.tcl] || [file exists /quenletvfs/splash.tcl]}]
