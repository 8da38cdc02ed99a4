// The wizard as the installer opens it: a WizardWindow that refuses to open on a
// system older than 10.2, after telling the user why.
#pragma once

#include "ui/WizardWindow.h"

class InstallerWindow : public WizardWindow {
 public:
  // The oldest system the installer runs on: 10.2.0 and later pass.
  static constexpr SInt32 kOldestSystemAllowed = 0x1020;

  explicit InstallerWindow(InstallerPackage* package) : WizardWindow(package) {}

  void PackageProgress(int code) override;
  bool CheckRequirements() override;
  void BeforeInstall() override;
};
