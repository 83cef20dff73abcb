# Forged signed PE programs: a PE header laid over the first bytes of a file whose first
# `headerRoom` bytes are filler, then NULs up to a multiple of 8 and a certificate table named
# by the header's security directory (data directory 4), as Authenticode signing leaves it.
namespace eval pefix {}

# Returns `data` made into a signed PE: `magic` 0x10b (PE32) or 0x20b (PE32+), a table of
# `tableSize` bytes (at least 8), then `extra` bytes after the table (none: the table ends the
# file, as signing leaves it).
proc pefix::sign {data magic tableSize {extra 0}} {
    set directoriesAt [expr {$magic == 0x10b ? 96 : 112}]
    set optionalSize [expr {$directoriesAt + 16 * 8}]
    set pad [expr {(8 - [string length $data] % 8) % 8}]
    set tableAt [expr {[string length $data] + $pad}]
    set optional [binary format s $magic][string repeat \0 [expr {$optionalSize - 2}]]
    set optional [string replace $optional [expr {$directoriesAt - 4}] [expr {$directoriesAt - 1}] \
        [binary format i 16]]
    set entryAt [expr {$directoriesAt + 4 * 8}]
    set optional [string replace $optional $entryAt [expr {$entryAt + 7}] [binary format ii $tableAt $tableSize]]
    set header [binary format a2x58i MZ 0x80][string repeat \0 [expr {0x80 - 64}]]
    append header PE\0\0 [binary format ssx12ss [expr {$magic == 0x10b ? 0x14c : 0x8664}] 0 $optionalSize 0x102]
    append header $optional
    if {[string length $header] > [string length $data]} {
        error "no room for the PE header"
    }
    # A WIN_CERTIFICATE header (length, revision 2.0, PKCS#7 type) and filler.
    set table [binary format iss $tableSize 0x200 2][string repeat \xa5 [expr {$tableSize - 8}]]
    return [string replace $data 0 [expr {[string length $header] - 1}] $header][string repeat \0 $pad]$table[string repeat x $extra]
}

# Writes bytes to a file.
proc pefix::write {path data} {
    set f [open $path wb]
    puts -nonewline $f $data
    close $f
}
