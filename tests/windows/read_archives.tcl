# Run by quenletsh.exe under Wine: mounts ARCHIVE (KIND bale or zip) with the Windows build's
# reader and copies every file in it to OUTDIR, keeping the layout.
#   quenletsh.exe read_archives.tcl KIND ARCHIVE OUTDIR
lassign $argv kind archive outdir
set point /wine-read-[pid]
switch -- $kind {
    bale { balevfs::mount $archive $point }
    zip { zvfs::mount $archive $point }
}
proc copyTree {from to} {
    file mkdir $to
    foreach path [glob -nocomplain -directory $from *] {
        set target [file join $to [file tail $path]]
        if {[file isdirectory $path]} {
            copyTree $path $target
        } else {
            set in [open $path rb]
            set out [open $target wb]
            fcopy $in $out
            close $in
            close $out
        }
    }
}
copyTree $point $outdir
