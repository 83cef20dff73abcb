# The Thread extension travels in the runtime's archive; quenlet::loadThread loads it.
package ifneeded Thread 2.8.8 [list quenlet::loadThread]
