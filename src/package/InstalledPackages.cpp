#include "package/InstalledPackages.h"

#include <algorithm>
#include <set>

#include "files/BundleInfo.h"
#include "files/CopyObject.h"
#include "files/DeleteTree.h"
#include "files/FolderListing.h"
#include "files/HostAttributes.h"
#include "files/TargetChecks.h"

namespace {

constexpr char kReceiptName[] = "receipt";
constexpr char kUninstallName[] = "uninstall";
// The one library beyond the baseline that the Installer itself needs; everything else
// a bundle carries is the window module's (docs/portability.md).
constexpr char kCarriedLibrary[] = "libisal.so.2";

void ReadFolder(const HostPath& receipts, bool user, std::vector<InstalledReceipt>* found) {
  if (receipts.empty()) return;
  std::vector<FolderEntry> entries;
  ListFolder(receipts, &entries);
  for (const FolderEntry& entry : entries) {
    if (!entry.isFolder || entry.isLink) continue;
    InstalledReceipt installed;
    installed.receipts = receipts;
    installed.user = user;
    if (installed.receipt.Read(receipts, entry.hostName)) found->push_back(std::move(installed));
  }
}

size_t Depth(const HostPath& path) {
  return static_cast<size_t>(std::count(path.Bytes().begin(), path.Bytes().end(), '/'));
}

// The objects of a receipt, those deepest in the tree first, so that a folder comes after
// what it holds.
std::vector<const ReceiptObject*> DeepestFirst(const Receipt& receipt) {
  std::vector<const ReceiptObject*> order;
  for (const ReceiptObject& object : receipt.objects) order.push_back(&object);
  std::stable_sort(order.begin(), order.end(), [](const ReceiptObject* a, const ReceiptObject* b) {
    size_t da = Depth(a->path);
    size_t db = Depth(b->path);
    return da != db ? da > db : a->path.Bytes() > b->path.Bytes();
  });
  return order;
}

std::string Line(const HostPath& path, const char* why) { return DisplayPath(path) + ": " + why; }

}  // namespace

std::string DisplayPath(const HostPath& path) {
  std::string out;
  for (unsigned char c : path.Bytes()) {
    if (c < 0x20 || c == 0x7F) {
      char escaped[5];
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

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
  installed.user = installed.receipt.domain == Receipt::kUser;
  *found = std::move(installed);
  return true;
}

std::vector<std::string> VerifyReceipt(const Receipt& receipt) {
  std::vector<std::string> findings;
  for (const ReceiptObject& object : receipt.objects) {
    ReceiptObject seen;
    if (!ReceiptObject::Observe(object.path, &seen)) {
      findings.push_back("missing\t" + DisplayPath(object.path));
    } else if (!seen.SameAs(object)) {
      findings.push_back("changed\t" + DisplayPath(object.path));
    }
  }
  return findings;
}

RemovalOutcome RemovePackage(const InstalledReceipt& installed) {
  RemovalOutcome outcome;
  const Receipt& receipt = installed.receipt;
  std::set<std::string> own;
  for (const ReceiptObject& object : receipt.objects) own.insert(object.path.Bytes());
  Receipt left = receipt;
  left.objects.clear();
  for (const ReceiptObject* object : DeepestFirst(receipt)) {
    const HostPath& path = object->path;
    ReceiptObject seen;
    if (!ReceiptObject::Observe(path, &seen)) continue;  // gone already
    if (!seen.SameAs(*object)) {
      // The user's now: kept, and no longer the package's.
      outcome.kept.push_back(Line(path, "changed since it was installed, kept"));
      continue;
    }
    if (IsLockedPath(path.Parent()) ||
        (object->kind != ReceiptObject::Kind::kLink && IsLockedPath(path))) {
      outcome.kept.push_back(Line(path, "locked, not removed"));
      left.objects.push_back(*object);
      continue;
    }
    if (object->kind == ReceiptObject::Kind::kFolder) {
      if (DeleteFolder(path, /*recursive=*/false)) {
        ++outcome.removed;
        continue;
      }
      // Something that is not the package's is in it: the folder stays, and so does
      // what is in it.
      std::vector<FolderEntry> entries;
      ListFolder(path, &entries);
      for (const FolderEntry& entry : entries) {
        if (own.count(entry.path.Bytes()) == 0) {
          outcome.kept.push_back(Line(entry.path, "not installed by the package, kept"));
        }
      }
      outcome.kept.push_back(Line(path, "holds what the package did not install, kept"));
      continue;
    }
    if (!DeleteFile(path, /*unlinkIfBusy=*/false)) {
      outcome.kept.push_back(Line(path, "could not be removed"));
      left.objects.push_back(*object);
      continue;
    }
    ++outcome.removed;
  }
  HostPath folder = Receipt::PackageFolder(installed.receipts, receipt.identifier);
  if (left.objects.empty()) {
    outcome.receiptRemoved = DeleteTree(folder.Bytes()) == noErr;
    if (!outcome.receiptRemoved) outcome.kept.push_back(Line(folder, "could not be removed"));
  } else {
    std::string problem;
    if (!left.Write(installed.receipts, &problem)) outcome.kept.push_back(problem);
  }
  return outcome;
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
  if (IsAliasPath(uninstall)) return true;
  HostPath bundle = GetBundleFolderHostPath();
  HostPath contents = packageFolder.JoinHost("Contents");
  HostPath macos = contents.JoinHost("MacOS");
  HostPath frameworks = contents.JoinHost("Frameworks");
  HostPath library = bundle.JoinHost("Contents/Frameworks").JoinHost(kCarriedLibrary);
  HostPath installer = bundle.JoinHost("Contents/MacOS/Installer");
  // Only the Installer of a bundle is kept: a program that installs a package from a
  // bundle it is not in (as tests do) has none to give.
  if (!PathExists(installer)) return true;
  DeleteTree(contents.Bytes());
  bool made =
      CreateFolder(contents) && CreateFolder(macos) && CopyObject(installer, macos) &&
      SetHostMode(macos.JoinHost("Installer"), 0755) &&
      (!PathExists(library) || (CreateFolder(frameworks) && CopyObject(library, frameworks))) &&
      (!PathExists(bundle.JoinHost("Contents/Info.plist")) ||
       CopyObject(bundle.JoinHost("Contents/Info.plist"), contents)) &&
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
