// The entry point of the window module (InstallerUI.so), the one name it exports.

#include <type_traits>

#include "app/main/InteractiveModule.h"
#include "app/windows/Interactive.h"

extern "C" __attribute__((visibility("default"))) int InstallerRunInteractive(
    InstallerPackage* package, bool* installSucceeded, std::string* unavailable) {
  bool succeeded = false;
  int status = package != nullptr ? RunInteractive(*package, succeeded, unavailable) : 0;
  if (installSucceeded != nullptr) *installSucceeded = succeeded;
  return status;
}

static_assert(std::is_same_v<decltype(&InstallerRunInteractive), InteractiveEntry>,
              "the entry point has the type the executable calls it with");
