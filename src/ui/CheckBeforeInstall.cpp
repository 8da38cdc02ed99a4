#include "ui/CheckBeforeInstall.h"

#include "install/InstallCheck.h"
#include "package/InstallerPackage.h"
#include "platform/term/StandardStreams.h"

namespace term = platform::term;

bool CheckBeforeInstall(const InstallerPackage& package) {
  InstallCheck check;
  if (check.Run(package.Items())) return true;
  for (const InstallCheck::Problem& problem : check.Problems()) {
    term::WriteMessage(term::Stream::kError, "Installer: " + InstallCheck::Describe(problem));
  }
  return false;
}
