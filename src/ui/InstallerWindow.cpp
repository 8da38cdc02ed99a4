/*
 * Answers the wizard's system check, showing an error before it refuses, and leaves the progress
 * and before-install hooks empty.
 */
#include "ui/InstallerWindow.h"

#include "framework/SystemQueries.h"
#include "ui/Alerts.h"

void InstallerWindow::PackageProgress(int /*code*/) {}

bool InstallerWindow::CheckRequirements() {
  if (WizardFlow::SystemSupported(GetSystemVersion())) return true;
  // With no window given, the error runs application-modal.
  ShowErrorByNumber(nullptr, flow_text::kOldSystemTitle.number, flow_text::kOldSystemMessage.number,
                    WizardFlow::kOldestSystemShown);
  return false;
}

void InstallerWindow::BeforeInstall() {}
