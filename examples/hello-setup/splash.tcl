# Shown while the rest of the archive's directory is still being read.
if {[info commands ::tk] eq ""} return

wm withdraw .
toplevel .splash -background "#1d3557"
wm overrideredirect .splash 1
label .splash.title -text "Hello Setup" -font {Helvetica 24 bold} \
    -foreground white -background "#1d3557"
label .splash.note -text "Preparing the installer..." -foreground "#a8dadc" -background "#1d3557"
pack .splash.title -padx 60 -pady {40 8}
pack .splash.note -padx 60 -pady {0 40}
update idletasks
set x [expr {([winfo screenwidth .splash] - [winfo reqwidth .splash]) / 2}]
set y [expr {([winfo screenheight .splash] - [winfo reqheight .splash]) / 2}]
wm geometry .splash +$x+$y
update
