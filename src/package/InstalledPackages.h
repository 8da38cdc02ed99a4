// What the receipts on this machine say (Receipt.h), and what can be done with them
// once the bundle that installed a package is gone: listing them, checking a package's
// objects against them, removing what a package installed, and keeping a copy of the
// Installer beside a receipt to do that.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "files/PathString.h"
#include "install/Receipt.h"
#include "install/ReceiptRemoval.h"

struct InstalledReceipt {
  HostPath receipts;  // the receipts folder it is in
  bool user = true;   // the user's receipts, or the system's
  Receipt receipt;
};

// Every receipt the user can read, the user's first, each folder's in name order.
std::vector<InstalledReceipt> ReadableReceipts();
// The receipts of identifier that the user can read (the user's, then the system's).
std::vector<InstalledReceipt> ReceiptsOf(const std::string& identifier);
// The receipt in the package folder at folder (RECEIPTS/IDENTIFIER); false when there
// is none.
bool ReceiptIn(const HostPath& folder, InstalledReceipt* found);

// What is not as the receipt lists it: one line per object, "missing\tPATH" or
// "changed\tPATH" (a link in a file's place, other bytes, mode or size), or what this
// user cannot check, "unreadable\tPATH" (there, but not to be read or looked up).
std::vector<std::string> VerifyReceipt(const Receipt& receipt);

struct RemovalOutcome {
  int removed = 0;                // objects removed
  std::vector<std::string> kept;  // one line per object kept or not removed: PATH: why
  bool receiptRemoved = false;    // the receipt (with its uninstall program) is gone
};

// Removes every object the receipt lists that is unchanged since (kind, mode, size and
// hashes), deepest first, never through a link, never in or of a locked folder; a
// folder only when nothing but the package's objects was in it (what else is there is
// named). Then the receipt goes, with its folder; when an object could not be removed
// for a lock or an error, the receipt stays and lists what is left.
RemovalOutcome RemovePackage(const InstalledReceipt& installed);

// The folders that removing installed writes in (the folder of each object it lists,
// the receipts folder and the package's own) and whose permission bits refuse this
// user, in name order: while there is one, only an administrator can remove the
// package. Locks and read-only file systems are not among them: the removal tells
// those object by object.
std::vector<HostPath> FoldersNeedingRights(const InstalledReceipt& installed);

// Keeps in the package folder of a receipt (RECEIPTS/IDENTIFIER) a program that removes
// the package after its bundle is gone: `uninstall`, leading to a copy of the running
// Installer in a bundle of its own (Contents/MacOS, its carried libraries in
// Contents/Frameworks, the Info.plist) with no window module. False (with *problem)
// when it cannot be made; one that is there is kept. Nothing is made when the running
// bundle has no Installer.
bool PlaceUninstaller(const HostPath& packageFolder, std::string* problem);
// Whether the running Installer is such a copy: a receipt beside its Contents folder.
bool RunningAsUninstaller(HostPath* packageFolder);
// The running bundle's CFBundleIdentifier; empty when it has none.
std::string RunningBundleIdentifier();

// Orders two versions: dotted parts compared as numbers where both are digits, else as
// text; a missing part counts as 0 ("1.0" is "1"). Negative, 0 or positive.
int CompareVersions(const std::string& a, const std::string& b);

// The running bundle's package against what its receipts say is installed.
struct InstalledVersion {
  enum class Kind { kNone, kSame, kUpgrade, kDowngrade };
  Kind kind = Kind::kNone;
  std::string installed;  // the installed version
  std::string date;       // when it was installed
  std::string offered;    // the bundle's version
  // The line that says so: "version 1.0 is installed (DATE): installing again repairs
  // it", "this replaces version 1.0 with 2.0", "a newer version, 2.0, is installed";
  // empty for kNone. A side without a version is said without one ("this package is
  // installed (DATE)", "this replaces the installed version with 2.0").
  std::string Describe() const;
};
InstalledVersion CompareWithInstalled();
