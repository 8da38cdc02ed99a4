// The entry points of the window module (InstallerUI.so), the names it exports.

#include <type_traits>

#include "app/main/InteractiveModule.h"
#include "app/windows/Interactive.h"

// C linkage keeps the exported name plain, so it can be looked up by that exact string.
extern "C" __attribute__((visibility("default"))) int InstallerRunInteractive(
    InstallerPackage* package, const InteractiveRequest* request, bool* installSucceeded,
    std::string* unavailable) {
  bool succeeded = false;
  // A null package or request gives status 0 without opening a window, and installSucceeded then
  // reports false.
  int status = package != nullptr && request != nullptr
                   ? RunInteractive(*package, succeeded, unavailable, *request)
                   : 0;
  if (installSucceeded != nullptr) *installSucceeded = succeeded;
  return status;
}

extern "C" __attribute__((visibility("default"))) int InstallerShowDamaged(
    std::string* unavailable) {
  return ShowDamaged(unavailable);
}

// A plain C name carries no parameter types, so a mismatch would not show at lookup; this stops
// the build instead.
static_assert(std::is_same_v<decltype(&InstallerRunInteractive), InteractiveEntry>,
              "the entry point has the type the executable calls it with");
static_assert(std::is_same_v<decltype(&InstallerShowDamaged), DamagedEntry>,
              "the entry point has the type the executable calls it with");
