#include "app/main/InteractiveModule.h"

#include "app/windows/Interactive.h"
#include "platform/module/LoadableModule.h"

namespace {

// The module's entry point called name; null, with the reason in outcome, when the module
// cannot be loaded or lacks it.
void* LoadEntry(const char* name, InteractiveOutcome* outcome) {
  std::string folder = platform::module::ExecutableFolder();
  if (folder.empty()) {
    outcome->unavailable = "the installer cannot find its own folder, nor its window module";
    return nullptr;
  }
  std::string why;
  void* entry = platform::module::LoadModuleEntry(folder + "/" + kWindowModuleFile, name, &why);
  if (entry == nullptr) outcome->unavailable = "the window module cannot be loaded: " + why;
  return entry;
}

// What an entry's status says: the windows ran, or could not be shown.
void Finish(int status, InteractiveOutcome* outcome) {
  if (status == kWindowsUnavailable) {
    outcome->installSucceeded = false;
    return;
  }
  outcome->ran = true;
  outcome->status = status;
  outcome->unavailable.clear();
}

}  // namespace

InteractiveOutcome RunInteractiveModule(InstallerPackage& package,
                                        const InteractiveRequest& request) {
  InteractiveOutcome outcome;
  auto entry = reinterpret_cast<InteractiveEntry>(LoadEntry(kInteractiveEntryName, &outcome));
  if (entry == nullptr) return outcome;
  Finish(entry(&package, &request, &outcome.installSucceeded, &outcome.unavailable), &outcome);
  return outcome;
}

InteractiveOutcome ShowDamagedInModule() {
  InteractiveOutcome outcome;
  auto entry = reinterpret_cast<DamagedEntry>(LoadEntry(kDamagedEntryName, &outcome));
  if (entry == nullptr) return outcome;
  Finish(entry(&outcome.unavailable), &outcome);
  return outcome;
}
