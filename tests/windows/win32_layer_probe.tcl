# Run by quenletsh.exe under Wine for win32_layer.test: asks the Windows build's
# quenlet::Windows:: commands everything the suite compares, and writes the answers as one
# Tcl dict, in UTF-8, to a file:
#   quenletsh.exe win32_layer_probe.tcl OUTFILE LINKDIR CASESFILE ?DLL ...?
# CASESFILE holds, in UTF-8, a dict from shortcut names to createShortcut option lists; each
# shortcut is written to LINKDIR/NAME.lnk. Each DLL path is asked for its version.
lassign $argv outFile linkDir casesFile
# The folder words of getFolder, in table order ($words57).
source [file join [file dirname [info script]] .. unit windows folder_words.tcl]
set f [open $casesFile]
fconfigure $f -encoding utf-8
set cases [read $f]
close $f
set answers {}

foreach {name options} $cases {
    set code [catch {quenlet::Windows::createShortcut [file join $linkDir $name.lnk] {*}$options} message]
    dict set answers shortcut $name [list $code $message]
}

foreach word $words57 {
    # With a shell older than 5.0 the words after HISTORY are refused.
    if {[catch {quenlet::Windows::getFolder $word} path]} {set path [list refused $path]}
    dict set answers folder $word $path
}

set drives [quenlet::Windows::drive list]
dict set answers drives $drives
foreach drive [concat $drives {Q: Q:\\}] {
    dict set answers drive $drive [list \
        type [quenlet::Windows::drive type $drive] \
        size [quenlet::Windows::drive size $drive] \
        free [quenlet::Windows::drive freespace $drive] \
        user [quenlet::Windows::drive freespace -user $drive]]
}
dict set answers notRoot [quenlet::Windows::drive type C:\\windows]
foreach short {C: Z:} {
    dict set answers driveShort $short [quenlet::Windows::drive type $short]
}

foreach dll {shell32.dll comctl32.dll kernel32.dll no-such.dll} {
    dict set answers dll $dll [quenlet::Windows::dll version $dll]
}
foreach path [lrange $argv 3 end] {
    # Under the name as given, asked with backslashes as Windows writes paths.
    dict set answers dll $path [quenlet::Windows::dll version [file nativename $path]]
}

dict set answers guids [lmap i {1 2 3} {quenlet::Windows::guid}]

set f [open $outFile w]
fconfigure $f -encoding utf-8
puts $f $answers
close $f
