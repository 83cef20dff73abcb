# Run by quenletsh.exe under Wine: writes a tar, a ZIP and a bale archive of the tree SOURCE
# with the Windows build's writers, and gzips a copy of SOURCE/text.txt, all into OUTDIR.
#   quenletsh.exe write_archives.tcl SOURCE OUTDIR
lassign $argv source outdir
quenlet::loadStowage
package require stowage::tarfile
package require stowage::zipfile
package require stowage::balefile
foreach kind {tar zip bale} {
    set chan [open [file join $outdir windows.$kind] {WRONLY CREAT TRUNC BINARY}]
    set handle [stowage::${kind}file::create $chan]
    stowage::${kind}file::addtree $handle $source
    stowage::${kind}file::finish $handle
    close $chan
}
file copy -force [file join $source text.txt] [file join $outdir text.txt]
stowage::gzip [file join $outdir text.txt]
