#include "app/windows/Interactive.h"

#include "package/InstallerPackage.h"
#include "package/PageSteps.h"
#include "platform/gui/Accessibility.h"
#include "platform/gui/EventManager.h"
#include "platform/gui/TextEngine.h"
#include "platform/gui/WindowSystem.h"
#include "ui/Alerts.h"
#include "ui/InstallerWindow.h"
#include "ui/SplashWindow.h"
#include "ui/WindowIcon.h"
#include "ui/WindowNames.h"

namespace {

constexpr SInt32 kSplashQuit = FourCC("not!");

}  // namespace

namespace {

// The window system for this bundle: false, with the reason, when no window can be shown.
bool StartWindows(std::string* unavailable) {
  platform::gui::SetApplicationName(platform::text::MakeString(BundleName()));
  std::string reason;
  if (platform::gui::StartWindowSystem(&reason)) {
    SetBundleWindowIcon();
    return true;
  }
  if (unavailable != nullptr) *unavailable = reason;
  return false;
}

}  // namespace

int ShowDamaged(std::string* unavailable) {
  if (!StartWindows(unavailable)) return kWindowsUnavailable;
  ShowErrorByNumber(nullptr, flow_text::kDamagedTitle.number, flow_text::kDamagedMessage.number);
  return 0;
}

int RunInteractive(InstallerPackage& package, bool& installSucceeded, std::string* unavailable,
                   const InteractiveRequest& request) {
  installSucceeded = false;
  if (!StartWindows(unavailable)) return kWindowsUnavailable;
  // The text views of the wizard need the engine before any window exists.
  platform::gui::InitTextEngine();

  // Declared in this order so that the wizard goes before the splash window.
  SplashWindow splash;
  if (!request.installing && splash.Run() == kSplashQuit) return 0;

  // The pages were gone through in the run that started this one.
  if (request.installing) package.settings.steps &= kStepInstall | kStepFinish;
  InstallerWindow wizard(&package);
  wizard.rerunArgs = request.rerunArgs;
  if (!wizard.Open()) {
    platform::gui::TerminateTextEngine();
    return 0;
  }
  wizard.Show(true);
  // A wizard whose last page was the installation has finished while it opened.
  if (!wizard.Finished()) platform::gui::RunApplicationEventLoop();
  platform::gui::TerminateTextEngine();
  installSucceeded = wizard.installSucceeded;
  return wizard.elevatedStatus >= 0 ? wizard.elevatedStatus : 1;
}
