// The wizard as the installer opens it: a WizardWindow that refuses to open on a
// system older than 10.2, after telling the user why.
#pragma once

#include "ui/WizardWindow.h"

class InstallerWindow : public WizardWindow {
 public:
  explicit InstallerWindow(InstallerPackage* package) : WizardWindow(package) {}

  void PackageProgress(int code) override;
  bool CheckRequirements() override;
  void BeforeInstall() override;
};
