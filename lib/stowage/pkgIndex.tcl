package ifneeded stowage::balefile 0.1 [list source [file join $dir balefile.tcl]]
