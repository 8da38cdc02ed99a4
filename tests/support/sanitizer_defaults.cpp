// Defaults for the sanitizer runtimes of every test binary, so that running a test of a
// sanitizer build by hand behaves as the test command does: the leaks of system
// libraries listed in lsan.supp are suppressed, and undefined behaviour stops the test.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" TEST_SOURCE_DIR "/tests/lsan.supp";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
