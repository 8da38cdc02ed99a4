#include "ui/InstallerWindow.h"

#include "framework/SystemQueries.h"
#include "ui/Alerts.h"

namespace {

constexpr int kStringOldSystemTitle = 1006;
constexpr int kStringOldSystemMessage = 1007;
// The version the message names, as its format expects: a double.
constexpr double kOldestSystemShown = 10.2;

}  // namespace

void InstallerWindow::PackageProgress(int /*code*/) {}

bool InstallerWindow::CheckRequirements() {
  if (GetSystemVersion() >= kOldestSystemAllowed) return true;
  ShowErrorByNumber(nullptr, kStringOldSystemTitle, kStringOldSystemMessage, kOldestSystemShown);
  return false;
}

void InstallerWindow::BeforeInstall() {}
