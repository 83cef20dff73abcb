/* Added to the runtime's link (cmake/CompactExecutable.cmake): leaves out the unwind tables of
   the statically linked Tcl and Tk (libtcl8.6.a and libtk8.6.a on Linux, libtcl86.a and
   libtk86.a in the Windows build). They are C; no C++ exception may pass through their
   frames, and a thread that ends inside them (thread::exit on Linux) unwinds only to the first
   frame without such a table, from where the C library returns to the thread's start as
   before. The runtime is about 340 kB (Linux) and 300 kB (Windows) smaller for it. */
SECTIONS
{
  /DISCARD/ : { *libtcl8*.a:*(.eh_frame) *libtk8*.a:*(.eh_frame) }
}
INSERT AFTER .eh_frame;
