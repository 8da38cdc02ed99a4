/*
 * Finds the window module beside the executable and hands the run to its entry point.
 */
#include "app/InteractiveModule.h"

#include <string>

#include "platform/module/LoadableModule.h"

int RunInteractiveModule(InstallerPackage& package, bool& installSucceeded) {
  // Set first, so the early returns below leave it false.
  installSucceeded = false;
  std::string folder = platform::module::ExecutableFolder();
  if (folder.empty()) return 0;
  auto entry = reinterpret_cast<InteractiveEntry>(platform::module::LoadModuleEntry(
      folder + "/" + kInteractiveModuleName, kInteractiveEntryName));
  if (entry == nullptr) return 0;
  return entry(&package, &installSucceeded);
}
