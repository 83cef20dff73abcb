# Hello Setup: a small installer. With a display it shows a wizard (welcome, license,
# target directory, progress, finish); with "--unattended --target DIR", or when no display
# is reachable, it installs without asking.

source /quenletvfs/install.tcl

namespace eval ::hello {
    variable target [file join [expr {[info exists ::env(HOME)] ? $::env(HOME) : [pwd]}] hello-app]
    variable unattended 0
    variable accepted 0
    variable page 0
    variable pages {welcome license target progress finish}
}

proc ::hello::parseArguments {words} {
    variable target
    variable unattended
    for {set i 0} {$i < [llength $words]} {incr i} {
        switch -exact -- [lindex $words $i] {
            --unattended { set unattended 1 }
            --target {
                if {$i + 1 >= [llength $words]} {
                    error "no argument given for --target"
                }
                set target [lindex $words [incr i]]
            }
            default { error "unknown argument \"[lindex $words $i]\": use --unattended --target DIR" }
        }
    }
}

proc ::hello::runUnattended {} {
    variable target
    puts "Hello Setup: installing into $target"
    install $target [list apply {{name done total} {
        puts [format "  %3d%%  %s" [expr {$total ? 100 * $done / $total : 100}] $name]
    }}]
    puts "Hello Setup: done"
}

# --- the wizard ---------------------------------------------------------------------------

proc ::hello::buildWizard {} {
    variable target
    wm title . "Hello Setup"
    # One size for every page, centred on the screen.
    set width 560
    set height 400
    wm geometry . ${width}x${height}+[expr {([winfo screenwidth .] - $width) / 2}]+[expr {([winfo screenheight .] - $height) / 2}]
    wm protocol . WM_DELETE_WINDOW ::hello::cancel
    ttk::frame .body -padding 16
    ttk::frame .buttons -padding {16 0 16 16}
    ttk::button .buttons.back -text "< Back" -command {::hello::go -1}
    ttk::button .buttons.next -text "Next >" -command {::hello::go 1}
    ttk::button .buttons.cancel -text "Cancel" -command ::hello::cancel
    pack .buttons.cancel .buttons.next .buttons.back -side right -padx 4
    pack .buttons -side bottom -fill x
    pack .body -side top -fill both -expand 1

    ttk::frame .body.welcome
    ttk::label .body.welcome.title -text "Welcome to Hello Setup" -font {Helvetica 16 bold}
    ttk::label .body.welcome.text -wraplength 520 -text \
        "This program installs Hello, a small greeting program, on your computer.\n\nChoose Next to continue or Cancel to leave without installing anything."
    pack .body.welcome.title -anchor w -pady {0 12}
    pack .body.welcome.text -anchor w

    ttk::frame .body.license
    ttk::label .body.license.title -text "License agreement" -font {Helvetica 14 bold}
    text .body.license.text -width 60 -height 10 -wrap word
    set chan [open /quenletvfs/license.txt r]
    .body.license.text insert end [read $chan]
    close $chan
    .body.license.text configure -state disabled
    ttk::checkbutton .body.license.accept -text "I accept the terms of the license" \
        -variable ::hello::accepted -command ::hello::updateButtons
    pack .body.license.title -anchor w -pady {0 8}
    pack .body.license.text -fill both -expand 1
    pack .body.license.accept -anchor w -pady {8 0}

    ttk::frame .body.target
    ttk::label .body.target.title -text "Target directory" -font {Helvetica 14 bold}
    ttk::label .body.target.text -text "Hello will be installed into this directory:"
    ttk::entry .body.target.entry -textvariable ::hello::target -width 30
    ttk::button .body.target.browse -text "Browse..." -command ::hello::browse
    # A grid, top-aligned: the entry takes the width that the button leaves, the button keeps
    # its full label, and the room left over stays below the last row.
    grid .body.target.title - -sticky w -pady {0 8}
    grid .body.target.text - -sticky w
    grid .body.target.entry .body.target.browse -pady 8
    grid .body.target.entry -sticky ew
    grid .body.target.browse -padx {8 0}
    grid columnconfigure .body.target 0 -weight 1
    grid rowconfigure .body.target 3 -weight 1

    ttk::frame .body.progress
    ttk::label .body.progress.title -text "Installing" -font {Helvetica 14 bold}
    ttk::progressbar .body.progress.bar -length 400 -mode determinate -maximum 100
    ttk::label .body.progress.file -text ""
    pack .body.progress.title -anchor w -pady {0 8}
    pack .body.progress.bar -fill x -pady 8
    pack .body.progress.file -anchor w

    ttk::frame .body.finish
    ttk::label .body.finish.title -text "Hello is installed" -font {Helvetica 16 bold}
    ttk::label .body.finish.text -wraplength 520 -text ""
    pack .body.finish.title -anchor w -pady {0 12}
    pack .body.finish.text -anchor w

    showPage
}

proc ::hello::browse {} {
    variable target
    set chosen [tk_chooseDirectory -initialdir [file dirname $target] -title "Install Hello into"]
    if {$chosen ne ""} {
        set target [file join $chosen hello-app]
    }
}

proc ::hello::showPage {} {
    variable page
    variable pages
    foreach name $pages {
        pack forget .body.$name
    }
    pack .body.[lindex $pages $page] -fill both -expand 1
    updateButtons
}

proc ::hello::updateButtons {} {
    variable page
    variable pages
    variable accepted
    set name [lindex $pages $page]
    .buttons.back state [expr {$name in {welcome progress finish} ? "disabled" : "!disabled"}]
    .buttons.next state [expr {($name eq "license" && !$accepted) || $name eq "progress" ? "disabled" : "!disabled"}]
    .buttons.next configure -text [expr {$name eq "finish" ? "Finish" : $name eq "target" ? "Install" : "Next >"}]
    .buttons.cancel state [expr {$name in {progress finish} ? "disabled" : "!disabled"}]
}

proc ::hello::go {step} {
    variable page
    variable pages
    variable target
    set name [lindex $pages $page]
    if {$name eq "finish" && $step > 0} {
        exit 0
    }
    if {$name eq "target" && $step > 0} {
        if {[string trim $target] eq ""} {
            tk_messageBox -parent . -icon warning -title "Hello Setup" -message "Please choose a directory."
            return
        }
        incr page
        showPage
        after idle ::hello::runInstall
        return
    }
    incr page $step
    showPage
}

proc ::hello::runInstall {} {
    variable target
    variable page
    if {[catch {install $target ::hello::showProgress} message]} {
        tk_messageBox -parent . -icon error -title "Hello Setup" -message "Installation failed: $message"
        exit 1
    }
    .body.finish.text configure -text "Hello was installed into $target.\n\nRun [file join $target bin hello.sh] to be greeted."
    incr page
    showPage
}

proc ::hello::showProgress {name done total} {
    .body.progress.bar configure -value [expr {$total ? 100.0 * $done / $total : 100}]
    .body.progress.file configure -text $name
    update
}

proc ::hello::cancel {} {
    if {[tk_messageBox -parent . -icon question -type yesno -title "Hello Setup" \
             -message "Leave Hello Setup without installing?"] eq "yes"} {
        exit 2
    }
}

# --- start ---------------------------------------------------------------------------------

if {[catch {::hello::parseArguments $::argv} message]} {
    puts stderr "Hello Setup: $message"
    exit 2
}
catch {destroy .splash}
if {$::hello::unattended || [info commands ::tk] eq ""} {
    if {[catch ::hello::runUnattended message]} {
        puts stderr "Hello Setup: installation failed: $message"
        exit 1
    }
    exit 0
}
wm deiconify .
::hello::buildWizard
