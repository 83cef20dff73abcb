# ::stowage::TreeEntries: what lies below a directory, for the tree-adding
# procedures of the archive builders.

# Entries below $dir, sorted, each directory before its contents, as triples of
# path, name relative to the tree's root (with "/" separators) and `file type`.
# Links are reported as links and not followed, so a tree that links back into
# itself ends.
namespace eval ::stowage {}

proc ::stowage::TreeEntries {dir relative} {
    set result {}
    set entries [concat [glob -nocomplain -tails -directory $dir *] \
                     [glob -nocomplain -tails -directory $dir -types hidden *]]
    foreach entry [lsort -unique $entries] {
        if {$entry in {. ..}} continue
        set path [file join $dir $entry]
        set name [expr {$relative eq "" ? $entry : "$relative/$entry"}]
        set type [file type $path]
        lappend result $path $name $type
        if {$type eq "directory"} {
            lappend result {*}[TreeEntries $path $name]
        }
    }
    return $result
}
