// LeakSanitizer's built-in suppressions for this suite: GLib allocates
// buffers once, in its library constructor, and keeps them for the life of
// the process. Only allocations made while shared libraries are initialised
// are let go; a leak in the output library or the tests is still reported.
// GLib has no frame pointers, so allocations are unwound the slow way to
// see that they came from the constructor.
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_init\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
