// A module whose one entry point answers 42.
extern "C" __attribute__((visibility("default"))) int ModuleAnswer() { return 42; }
