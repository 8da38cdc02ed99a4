// What the finish page tells beyond the outcome, and what it offers, once for both
// faces: the folder the software went into, the commands folder when the user's PATH
// lacks it, and the choice of opening the installed application through its desktop
// entry (which the run does after it has ended: InstallerPackage::openChosen).
#pragma once

#include <string>

class InstallerPackage;

struct FinishPage {
  std::u16string folderLine;   // empty when no folder can be named
  std::u16string pathLine;     // empty when the commands are on PATH, or there are none
  std::u16string openTitle;    // "Open NAME"; empty when there is nothing to open
  std::u16string receiptLine;  // empty unless the receipt could not be written

  // The lines of a package after its installation (installed false: none ran).
  static FinishPage Of(const InstallerPackage& package, bool installed);
};
