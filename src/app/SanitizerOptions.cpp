// Defaults of the leak checker in sanitizer builds of the executable (this file is not
// part of other builds). The leak checker of this toolchain crashes while it scans the
// dynamic thread-local storage of libraries loaded with dlopen, which is how the window
// module brings Qt and GLib in; so thread-local storage is left out of its scan, and the
// per-thread blocks that GLib keeps only there are not taken for leaks (tests/lsan.supp).
// The count of suppressed reports is not printed: the end of a run says what it has to
// say on standard error, and nothing after it.
extern "C" const char* __lsan_default_options() { return "use_tls=0:print_suppressions=0"; }
