// Defaults of the leak checker in sanitizer builds of the executable (this file is not
// part of other builds). The leak checker of this toolchain crashes while it scans the
// dynamic thread-local storage of libraries loaded with dlopen, which is how the window
// module brings Qt and GLib in; so thread-local storage is left out of its scan, and the
// per-thread blocks that GLib keeps only there are not taken for leaks (tests/lsan.supp).
// The count of suppressed reports is not printed: the end of a run says what it has to
// say on standard error, and nothing after it.
extern "C" const char* __lsan_default_options() { return "use_tls=0:print_suppressions=0"; }

// The leaks of system libraries that tests/lsan.supp lists, suppressed in the executable
// itself, so that an Installer started by a test (or by hand) without LSAN_OPTIONS ends
// as it does with them: GLib's per-thread blocks, the session bus connection of Qt's
// X11 platform, fontconfig's caches.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libglib-2.0.so\n";
}
