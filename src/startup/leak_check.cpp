// Settings for the leak checker of sanitizer builds, linked into the programs that can
// bring Tk in.
#if defined(__SANITIZE_ADDRESS__)
#define QUENLET_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENLET_LEAK_CHECKER 1
#endif
#endif

#ifdef QUENLET_LEAK_CHECKER
// Fontconfig, under Tk's fonts, keeps allocations it never frees; the leak checker of
// sanitizer builds is told to leave them out.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
