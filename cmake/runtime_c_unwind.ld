/* Added to the runtime's link on Linux (cmake/CompactExecutable.cmake): leaves out the unwind
   tables of the statically linked Tcl and Tk. They are C; no C++ exception may pass through
   their frames, and a thread that ends inside them (thread::exit) unwinds only to the first
   frame without such a table, from where the C library returns to the thread's start as
   before. The runtime is about 340 kB smaller for it. */
SECTIONS
{
  /DISCARD/ : { *libtcl8.6.a:*(.eh_frame) *libtk8.6.a:*(.eh_frame) }
}
INSERT AFTER .eh_frame;
