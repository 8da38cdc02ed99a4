// A module that needs a function no library provides, so that it cannot be loaded.
extern "C" int FunctionThatNothingDefines();
extern "C" __attribute__((visibility("default"))) int ModuleAnswer() {
  return FunctionThatNothingDefines();
}
