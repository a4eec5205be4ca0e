// GLib allocates a buffer in its library constructor and keeps it for the
// whole process; LeakSanitizer would report it at exit. Only allocations made
// while shared libraries initialise are let go, so a leak in the receivers or
// the tests is still reported. GLib is built without frame pointers, so
// allocations are unwound the slow way to see where they came from.
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_init\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
