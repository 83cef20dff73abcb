# Itcl travels in the runtime's archive; quenlet::loadItcl loads it from there.
package ifneeded Itcl 3.4 [list quenlet::loadItcl]
