package ifneeded stowage::balefile 0.1 [list source [file join $dir balefile.tcl]]
package ifneeded stowage::tarfile 0.1 [list source [file join $dir tarfile.tcl]]
package ifneeded stowage::zipfile 0.1 [list source [file join $dir zipfile.tcl]]
