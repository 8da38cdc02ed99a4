/*
 * Reads package receipts from the user's and the system's receipts folders and uses them to check,
 * remove or compare an installed package. A receipt found here travels with the folder it came
 * from and its domain, and RemovePackage relies on both to choose the desktop folders and to find
 * the receipt again on disk. PlaceUninstaller makes the package folder itself a small bundle;
 * RunningAsUninstaller recognises a run from such a bundle by the receipt in it, and ReceiptIn can
 * read that receipt. CompareWithInstalled combines ReceiptsOf with CompareVersions. No state is
 * shared in memory: what one run leaves for the next is on disk.
 */
#include "package/InstalledPackages.h"

#include <set>

#include "files/BundleInfo.h"
#include "files/CopyObject.h"
#include "files/DeleteTree.h"
#include "files/FolderListing.h"
#include "files/HostAttributes.h"
#include "files/PathString.h"
#include "files/TargetChecks.h"
#include "install/InstallItem.h"
#include "install/ReceiptRemoval.h"
#include "package/DesktopInstall.h"

namespace {

constexpr char kReceiptName[] = "receipt";
constexpr char kUninstallName[] = "uninstall";

// Appends to found, so the order of the calls in ReadableReceipts is the order of the result.
void ReadFolder(const HostPath& receipts, bool user, std::vector<InstalledReceipt>* found) {
  if (receipts.empty()) return;
  std::vector<FolderEntry> entries;
  ListFolder(receipts, &entries);
  for (const FolderEntry& entry : entries) {
    // A package has a real folder named by its identifier; a link to a folder is passed over.
    if (!entry.isFolder || entry.isLink) continue;
    InstalledReceipt installed;
    installed.receipts = receipts;
    installed.user = user;
    // An entry whose receipt does not read is skipped without a word, so one bad folder does not
    // hide the others.
    if (installed.receipt.Read(receipts, entry.hostName)) found->push_back(std::move(installed));
  }
}

// Whether path is a desktop entry directly in folder.
// Whether path is inside folder, at any depth.
bool IsBelow(const HostPath& path, const HostPath& folder) {
  // The closing slash keeps a sibling out: "/a/hicolor-old/x" is not below "/a/hicolor". An empty
  // folder would give "/", which matches any absolute path, so the caller tests for that first.
  const std::string prefix = folder.Bytes() + "/";
  return path.Bytes().compare(0, prefix.size(), prefix) == 0;
}

bool IsEntryIn(const HostPath& path, const HostPath& folder) {
  const std::string& bytes = path.Bytes();
  const std::string prefix = folder.Bytes() + "/";
  constexpr std::string_view kSuffix = ".desktop";
  // With folder "/a/apps", "/a/apps/x.desktop" passes and "/a/apps/sub/x.desktop" fails on its
  // further slash. "/a/apps/.desktop" fails on length, 16 bytes not being more than 8 + 8: a bare
  // suffix names no entry.
  return !folder.empty() && bytes.size() > prefix.size() + kSuffix.size() &&
         bytes.compare(0, prefix.size(), prefix) == 0 &&
         bytes.find('/', prefix.size()) == std::string::npos &&
         bytes.compare(bytes.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

}  // namespace

std::vector<InstalledReceipt> ReadableReceipts() {
  std::vector<InstalledReceipt> found;
  ReadFolder(Receipt::Folder(true, false), true, &found);
  ReadFolder(Receipt::Folder(false, false), false, &found);
  return found;
}

std::vector<InstalledReceipt> ReceiptsOf(const std::string& identifier) {
  std::vector<InstalledReceipt> found;
  for (bool user : {true, false}) {
    InstalledReceipt installed;
    installed.receipts = Receipt::Folder(user, false);
    installed.user = user;
    if (!installed.receipts.empty() && installed.receipt.Read(installed.receipts, identifier)) {
      found.push_back(std::move(installed));
    }
  }
  return found;
}

bool ReceiptIn(const HostPath& folder, InstalledReceipt* found) {
  InstalledReceipt installed;
  installed.receipts = folder.Parent();
  if (!installed.receipt.Read(installed.receipts, std::string(folder.Name()))) return false;
  // The path does not tell whose receipts folder this is, so the receipt's own domain decides. On
  // failure above, *found is left as it was.
  installed.user = installed.receipt.domain == Receipt::kUser;
  *found = std::move(installed);
  return true;
}

// Gives at most one finding per object, in the receipt's order; an empty result means that each
// object was observed and matches.
std::vector<std::string> VerifyReceipt(const Receipt& receipt) {
  std::vector<std::string> findings;
  for (const ReceiptObject& object : receipt.objects) {
    ReceiptObject seen;
    if (!ReceiptObject::Observe(object.path, &seen)) {
      // What is there but this user may not read is not missing: it cannot be checked.
      const bool there = PathExists(object.path) || PathHidden(object.path);
      findings.push_back((there ? "unreadable\t" : "missing\t") + DisplayPath(object.path));
    } else if (!seen.SameAs(object)) {
      findings.push_back("changed\t" + DisplayPath(object.path));
    }
  }
  return findings;
}

RemovalOutcome RemovePackage(const InstalledReceipt& installed) {
  const Receipt& receipt = installed.receipt;
  // Lets RemoveObjects tell the package's own paths from whatever else lies in its folders.
  std::set<std::string> own;
  for (const ReceiptObject& object : receipt.objects) own.insert(object.path.Bytes());
  ObjectRemoval removal = RemoveObjects(
      receipt.objects, [&own](const HostPath& path) { return own.count(path.Bytes()) != 0; });
  // The desktop's index of entries, and its icon cache, forget those that went, as they
  // learnt them.
  const DesktopFolders desktop =
      DesktopFoldersOf(installed.user ? InstallItem::kCurrentUser : InstallItem::kAllUsers);
  const HostPath theme = desktop.icons.empty() ? HostPath() : desktop.icons.JoinHost("hicolor");
  bool hadEntries = false;
  bool hadIcons = false;
  for (const ReceiptObject& object : receipt.objects) {
    // Judged from the receipt's list, not from what went: together with removed > 0 this may
    // refresh once too often, which costs only the work.
    hadEntries |= IsEntryIn(object.path, desktop.entries);
    hadIcons |= !theme.empty() && IsBelow(object.path, theme);
  }
  if (hadEntries && removal.removed > 0 && PathExists(desktop.entries)) {
    RefreshDesktopEntries(desktop.entries, installed.user);
  }
  if (hadIcons && removal.removed > 0 && PathExists(theme)) RefreshIconTheme(theme, installed.user);
  RemovalOutcome outcome;
  outcome.removed = removal.removed;
  outcome.kept = std::move(removal.kept);
  HostPath folder = Receipt::PackageFolder(installed.receipts, receipt.identifier);
  // The receipt's fate hangs on left, not on kept: objects can be reported as kept and the receipt
  // still go, as long as none is left for another attempt.
  if (removal.left.empty()) {
    outcome.receiptRemoved = DeleteTree(folder.Bytes()) == noErr;
    if (!outcome.receiptRemoved)
      outcome.kept.push_back(DisplayPath(folder) + ": could not be removed");
  } else {
    // The copy keeps everything but the object list, so a later removal tries just the remaining
    // objects. If the write fails, the reason joins kept and receiptRemoved stays false.
    Receipt left = receipt;
    left.objects = std::move(removal.left);
    std::string problem;
    if (!left.Write(installed.receipts, &problem)) outcome.kept.push_back(problem);
  }
  return outcome;
}

std::vector<HostPath> FoldersNeedingRights(const InstalledReceipt& installed) {
  // A set, as many objects share a parent: each folder is tested and named once.
  std::set<HostPath> folders = {
      installed.receipts, Receipt::PackageFolder(installed.receipts, installed.receipt.identifier)};
  for (const ReceiptObject& object : installed.receipt.objects) {
    folders.insert(object.path.Parent());
  }
  std::vector<HostPath> refused;
  for (const HostPath& folder : folders) {
    if (folder.IsAbsolute() && GetWriteAccess(folder) == WriteAccess::kDenied) {
      refused.push_back(folder);
    }
  }
  return refused;
}

bool RunningAsUninstaller(HostPath* packageFolder) {
  HostPath bundle = GetBundleFolderHostPath();
  if (bundle.empty()) return false;
  bool isLink = false;
  bool isFolder = false;
  if (!DescribePath(bundle.JoinHost(kReceiptName), &isLink, &isFolder) || isLink || isFolder) {
    return false;
  }
  *packageFolder = bundle;
  return true;
}

bool PlaceUninstaller(const HostPath& packageFolder, std::string* problem) {
  HostPath uninstall = packageFolder.JoinHost(kUninstallName);
  // The link is made last, so its presence means that an earlier copy was completed.
  if (IsAliasPath(uninstall)) return true;
  HostPath bundle = GetBundleFolderHostPath();
  HostPath contents = packageFolder.JoinHost("Contents");
  HostPath macos = contents.JoinHost("MacOS");
  HostPath frameworks = contents.JoinHost("Frameworks");
  HostPath library = bundle.JoinHost(Receipt::kUninstallerLibrary);
  HostPath installer = bundle.JoinHost(Receipt::kUninstallerProgram);
  HostPath info = bundle.JoinHost(Receipt::kUninstallerInfo);
  // Only the Installer of a bundle is kept: a program that installs a package from a
  // bundle it is not in (as tests do) has none to give.
  if (!PathExists(installer)) return true;
  // Clears what an interrupted attempt may have left, since without the link Contents cannot be
  // taken as whole.
  DeleteTree(contents.Bytes());
  // The chain stops at the first failure. Folders come before what is copied into them, and the
  // library and Info.plist are skipped when the bundle has none. The link's target is relative, so
  // it still leads to the copy if the package folder is moved.
  bool made =
      CreateFolder(contents) && CreateFolder(macos) && CopyObject(installer, macos) &&
      SetHostMode(macos.JoinHost("Installer"), 0755) &&
      (!PathExists(library) || (CreateFolder(frameworks) && CopyObject(library, frameworks))) &&
      (!PathExists(info) || CopyObject(info, contents)) &&
      MakeLink(uninstall, "Contents/MacOS/Installer");
  if (made) return true;
  DeleteTree(contents.Bytes());
  *problem = "the uninstall program could not be put in " + DisplayPath(packageFolder);
  return false;
}

std::string RunningBundleIdentifier() {
  std::string identifier;
  GetBundleInfoString("CFBundleIdentifier", &identifier);
  return identifier;
}

// Walks both strings part by part; the first difference decides. "1.10" against "1.9" ties on 1,
// then 10 > 9 gives 1, where text order would say the reverse. "1.0b" against "1.0" compares "0b"
// with "0" as text and gives 1. An empty version counts as "0".
int CompareVersions(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() || j < b.size()) {
    size_t ai = a.find('.', i);
    size_t bj = b.find('.', j);
    std::string pa = i < a.size() ? a.substr(i, ai == std::string::npos ? ai : ai - i) : "0";
    std::string pb = j < b.size() ? b.substr(j, bj == std::string::npos ? bj : bj - j) : "0";
    // Without a further dot the index moves to the end, and that side yields "0" until the other
    // is used up.
    i = ai == std::string::npos ? a.size() : ai + 1;
    j = bj == std::string::npos ? b.size() : bj + 1;
    auto digits = [](const std::string& s) {
      // At most 18 digits, which fit a long long, so std::stoll cannot throw; longer parts are
      // compared as text.
      return !s.empty() && s.size() < 19 && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (digits(pa) && digits(pb)) {
      long long na = std::stoll(pa);
      long long nb = std::stoll(pb);
      if (na != nb) return na < nb ? -1 : 1;
    } else if (pa != pb) {
      return pa < pb ? -1 : 1;
    }
  }
  return 0;
}

std::string InstalledVersion::Describe() const {
  switch (kind) {
    case Kind::kSame:
      // A package built without a version is named without one.
      return (installed.empty() ? "this package" : "version " + installed) + " is installed (" +
             date + "): installing again repairs it";
    case Kind::kUpgrade:
      // An empty installed version ranks as 0, so an offered "2.0" comes here with no version to
      // name.
      return "this replaces " +
             (installed.empty() ? "the installed version" : "version " + installed) + " with " +
             offered;
    case Kind::kDowngrade:
      return "a newer version, " + installed + ", is installed";
    case Kind::kNone:
      break;
  }
  return std::string();
}

InstalledVersion CompareWithInstalled() {
  InstalledVersion result;
  std::vector<InstalledReceipt> receipts = ReceiptsOf(RunningBundleIdentifier());
  if (receipts.empty()) return result;
  GetBundleInfoString("CFBundleVersion", &result.offered);
  // The newest installed is what this would replace.
  const Receipt* newest = &receipts.front().receipt;
  for (const InstalledReceipt& installed : receipts) {
    // Strictly greater, so on a tie the first one stays, which is the user's, and its date is
    // shown.
    if (CompareVersions(installed.receipt.version, newest->version) > 0) {
      newest = &installed.receipt;
    }
  }
  result.installed = newest->version;
  result.date = newest->date;
  int order = CompareVersions(result.offered, result.installed);
  result.kind = order == 0  ? InstalledVersion::Kind::kSame
                : order > 0 ? InstalledVersion::Kind::kUpgrade
                            : InstalledVersion::Kind::kDowngrade;
  return result;
}
