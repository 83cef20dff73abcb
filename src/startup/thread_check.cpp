// Settings for ThreadSanitizer builds (QUENLET_TSAN), linked into the programs.
#include "startup/extension_paths.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Tcl and the Thread extension are not instrumented. Tcl makes its mutexes on first use,
// testing the mutex word outside any lock, its allocator hands memory from one thread's
// cache to another's without the sanitizer seeing a free, and its notifier tears down a
// thread's condition variable while another thread may still signal it. All of that shows
// as races on Tcl's mutex and condition words, and as misused mutexes and lock-order
// cycles among Tcl's own mutexes. Those reports are left out; a data race in our code
// is still reported (no stack of ours runs inside the functions named here).
extern "C" const char* __tsan_default_suppressions() {
    return "race:Tcl_MutexLock\n"
           "race:QueueEvent\n"
           "race:Tcl_InitNotifier\n"
           "race:Tcl_AlertNotifier\n"
           "race:Tcl_FinalizeNotifier\n"
           "race:TclpAlloc\n"
           "race:TclpRealloc\n"
           "called_from_lib:" QUENLET_THREAD_LIBRARY_NAME "\n";
}

extern "C" const char* __tsan_default_options() {
    return "report_mutex_bugs=0:report_destroy_locked=0:detect_deadlocks=0";
}
#endif
#endif
