#include "app/main/InteractiveModule.h"

#include "app/windows/Interactive.h"
#include "platform/module/LoadableModule.h"

InteractiveOutcome RunInteractiveModule(InstallerPackage& package) {
  InteractiveOutcome outcome;
  std::string folder = platform::module::ExecutableFolder();
  if (folder.empty()) {
    outcome.unavailable = "the installer cannot find its own folder, nor its window module";
    return outcome;
  }
  std::string why;
  auto entry = reinterpret_cast<InteractiveEntry>(platform::module::LoadModuleEntry(
      folder + "/" + kWindowModuleFile, kInteractiveEntryName, &why));
  if (entry == nullptr) {
    outcome.unavailable = "the window module cannot be loaded: " + why;
    return outcome;
  }
  int status = entry(&package, &outcome.installSucceeded, &outcome.unavailable);
  if (status == kWindowsUnavailable) {
    outcome.installSucceeded = false;
    return outcome;
  }
  outcome.ran = true;
  outcome.status = status;
  outcome.unavailable.clear();
  return outcome;
}
