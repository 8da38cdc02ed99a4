/*
 * Installs a package's desktop entries, icons and commands, each as its own node.
 * InstallDesktopParts finds the folder a part's item went into and hands the part to a Placer,
 * which checks that the target may be replaced, writes it and records it in the receipt and the
 * outcome. Failures travel as const char* reasons, null meaning success, and one failed part does
 * not stop the others. Entries must go before icons, because the domains that got an entry decide
 * where icons go. The remaining functions read a written entry back to name or start its
 * application, find the desktop folders and refresh the caches.
 */
#include "package/DesktopInstall.h"

#include <algorithm>
#include <set>

#include "files/BundleResources.h"
#include "files/Folders.h"
#include "files/PlacedObject.h"
#include "files/WholeFile.h"
#include "install/BundleManifest.h"
#include "install/InstallContext.h"
#include "install/InstallItem.h"
#include "install/Receipt.h"
#include "install/ReceiptRecorder.h"
#include "package/DesktopEntry.h"
#include "platform/system/Programs.h"
#include "platform/text/TextEncoding.h"

namespace {

// These limits, 1 MiB for an entry and 16 MiB for an icon, go to ReadWholeFile both for the
// bundle's copy and for a file that already stands at the target.
constexpr size_t kMaxEntryBytes = 1024 * 1024;
constexpr size_t kMaxIconBytes = 16 * 1024 * 1024;
// PlaceDesktopEntry writes its marker under this same key. If the two differed, entries of earlier
// installations would no longer be recognised as the package's own.
constexpr const char kMarkKey[] = "X-Installer-Bundle";

// The bytes of a desktop resource of the bundle, checked against its manifest.
const char* ReadResource(const std::string& name, size_t maxBytes, std::string* bytes) {
  HostPath path;
  if (!GetBundleResourcePath(path, name.c_str()) || !ReadWholeFile(path, bytes, maxBytes)) {
    return "the bundle lacks its file";
  }
  std::string expected;
  if (ExpectedResourceHash(path, &expected)) {
    Sha256 hash;
    hash.Update(bytes->data(), bytes->size());
    // An empty expected hash counts as damage as well, so it cannot pass for a match.
    if (expected.empty() || hash.FinishHex() != expected) {
      return "the bundle's copy differs from its manifest: the bundle is damaged";
    }
  }
  return nullptr;
}

bool IsUtf8(const std::string& text) {
  std::u16string units;
  return platform::text::DecodeUtf8(text, &units);
}

// The folder item number (from 1) went into, or why the part cannot be placed.
const char* ItemFolder(int number, const std::vector<const InstallItem*>& items,
                       const std::vector<bool>& installed, HostPath* folder) {
  // Item 1 is items[0]. For a number below 1 the cast gives a huge index, but number < 1 is tested
  // first and nothing is read with it. installed has no range check of its own, so it must be as
  // long as items.
  size_t index = static_cast<size_t>(number - 1);
  if (number < 1 || index >= items.size() || items[index]->location != InstallItem::kApplication) {
    return "it belongs to no application item of the package";
  }
  if (!installed[index]) return "its item was not installed";
  if (DesktopFoldersOf(items[index]->domain).entries.empty()) {
    return "only items of the current user or of all users go on the desktop";
  }
  if (!items[index]->PlannedFolder(folder) || folder->empty()) {
    return "its Applications folder was not found";
  }
  return nullptr;
}

// Places one part per call and keeps what later calls need: the domains that got an entry, those
// that had the package's entry before, and the folders to refresh. Entry calls come before Icon
// calls, and Refresh comes after all of them.
class Placer {
 public:
  Placer(InstallContext& context, DesktopOutcome* outcome) : context_(context), outcome_(outcome) {}

  void Entry(const DesktopEntryPart& part, const std::string& iconName, const HostPath& itemFolder,
             int domain) {
    DesktopFolders folders = DesktopFoldersOf(domain);
    std::string text, why;
    // Each following step runs only while failure is null, so the first reason found is the one
    // reported, and a part that fails a check writes nothing.
    const char* failure = ReadResource(part.resource, kMaxEntryBytes, &text);
    if (failure == nullptr && !CheckDesktopEntry(text, &why)) {
      failure = "the bundle's entry is not a desktop entry";
    }
    if (failure == nullptr && !IsUtf8(itemFolder.Bytes())) {
      failure = "the application's folder has a name that is not UTF-8, as an entry must be";
    }
    const HostPath target = folders.entries.JoinHost(part.name);
    bool wasOurs = false;
    if (failure == nullptr) {
      // The callback recognises an entry by its mark, which must equal part.name. ForeignAt does
      // not call it when nothing is at the target or the receipt already lists it, so wasOurs
      // stays false in those cases.
      failure = ForeignAt(target, domain, [&](PlacedKind kind) {
        std::string existing;
        wasOurs = kind == PlacedKind::kFile && ReadWholeFile(target, &existing, kMaxEntryBytes) &&
                  DesktopEntryValue(existing, kMarkKey) == part.name;
        return wasOurs;
      });
    }
    if (failure == nullptr) {
      // part.name goes in as the marker, which is what the callback above looks for at the next
      // installation. An entry for org.example.App.desktop thus carries
      // X-Installer-Bundle=org.example.App.desktop.
      std::string placed = PlaceDesktopEntry(text, itemFolder.Bytes(), iconName, part.name);
      failure = Write(folders.entries,
                      [&](OSErr* status) { return PlaceFileBytes(target, placed, 0644, status); });
    }
    Finish(failure, DesktopOutcome::Kind::kEntry, part.name, folders.entries, target, domain);
    if (failure == nullptr) {
      // Recorded only after a successful write, so a domain whose entries all failed gets no
      // icons.
      entryDomains_.insert(domain);
      if (wasOurs) installedBefore_.insert(domain);
      refreshEntries_.emplace(folders.entries, domain == InstallItem::kCurrentUser);
    }
  }

  void Icon(const DesktopIconPart& part, int domain) {
    DesktopFolders folders = DesktopFoldersOf(domain);
    const std::string size = std::to_string(part.size);
    const HostPath theme = folders.icons.JoinHost("hicolor");
    // For size 48 and the name org.example.App the target is
    // hicolor/48x48/apps/org.example.App.png below the icon themes folder.
    const HostPath folder = theme.JoinHost(size + "x" + size).JoinHost("apps");
    const HostPath target = folder.JoinHost(part.name + ".png");
    std::string bytes;
    const char* failure = ReadResource(part.resource, kMaxIconBytes, &bytes);
    if (failure == nullptr) {
      // An icon carries no mark of its own. It counts as the package's when the package's marked
      // entry already stood in this domain, even if the bytes differ, or else when the bytes are
      // identical and replacing it changes nothing.
      failure = ForeignAt(target, domain, [&](PlacedKind kind) {
        std::string existing;
        return kind == PlacedKind::kFile &&
               (installedBefore_.count(domain) != 0 ||
                (ReadWholeFile(target, &existing, kMaxIconBytes) && existing == bytes));
      });
    }
    if (failure == nullptr) {
      failure =
          Write(folder, [&](OSErr* status) { return PlaceFileBytes(target, bytes, 0644, status); });
    }
    Finish(failure, DesktopOutcome::Kind::kIcon, part.name + ".png", folder, target, domain);
    if (failure == nullptr) refreshThemes_.emplace(theme, domain == InstallItem::kCurrentUser);
  }

  void Command(const DesktopCommandPart& part, const HostPath& itemFolder, int domain) {
    DesktopFolders folders = DesktopFoldersOf(domain);
    const HostPath program = itemFolder.JoinMacRoman(part.target);
    const HostPath target = folders.commands.JoinMacRoman(part.name);
    const char* failure = nullptr;
    // Tested before anything is written, so that a missing program does not leave a command that
    // leads nowhere.
    if (KindAt(program) == PlacedKind::kNothing) failure = "the program it starts is not there";
    if (failure == nullptr) {
      failure = ForeignAt(target, domain, [&](PlacedKind kind) {
        // A link of an earlier installation leads into the same folder.
        std::string text;
        // The trailing slash keeps a neighbour with the same beginning apart: for the item folder
        // /opt/App, a link to /opt/App/bin/hello matches and one to /opt/App2/bin/hello does not.
        const std::string inside = itemFolder.Bytes() + "/";
        return kind == PlacedKind::kLink && ReadHostLink(target, &text) &&
               text.compare(0, inside.size(), inside) == 0;
      });
    }
    if (failure == nullptr) {
      failure = Write(folders.commands,
                      [&](OSErr* status) { return PlaceHostLink(target, program, status); });
    }
    Finish(failure, DesktopOutcome::Kind::kCommand, part.name, folders.commands, target, domain);
    // The command still counts as installed; the outcome only notes the folder. With several such
    // commands the last one's folder is kept.
    if (failure == nullptr && !platform::system::IsOnProgramPath(folders.commands.Bytes())) {
      outcome_->commandsOffPath = folders.commands;
    }
  }

  const std::set<int>& EntryDomains() const { return entryDomains_; }

  // Whether what stands at path may be replaced, and whether anything does; null when
  // it may. It may when nothing is there, when the package's receipt lists it as it is
  // now, or when ours says it is the package's (for what an installation without a
  // receipt left).
  const char* ForeignAt(const HostPath& path, int domain,
                        const std::function<bool(PlacedKind)>& ours) {
    PlacedKind kind = KindAt(path);
    // Set before the early return because Finish passes it to the receipt. It describes the latest
    // target only, so each part must call ForeignAt for its own target before a Finish that
    // reports success.
    replaced_ = kind != PlacedKind::kNothing;
    if (!replaced_ || InReceipt(path, domain) || ours(kind)) return nullptr;
    return "something this package did not install is in its place, and is kept";
  }

  // The desktop's tools read what was written, once per folder.
  void Refresh() const {
    for (const auto& [folder, user] : refreshEntries_) RefreshDesktopEntries(folder, user);
    for (const auto& [theme, user] : refreshThemes_) RefreshIconTheme(theme, user);
  }

 private:
  // Runs write once folder exists. write returns whether it succeeded and leaves the cause in
  // status, which is turned into the reason when it did not.
  const char* Write(const HostPath& folder, const std::function<bool(OSErr*)>& write) {
    if (!MakeFolderPath(folder)) return "its folder could not be made";
    OSErr status = noErr;
    return write(&status) ? nullptr : DescribeFailure(status);
  }

  void Finish(const char* failure, DesktopOutcome::Kind kind, const std::string& name,
              const HostPath& folder, const HostPath& target, int domain) {
    const PathString shown = name;
    // A failed part is reported to the context but enters neither the receipt nor the outcome, so
    // nothing later treats its target as the package's.
    if (failure != nullptr) {
      context_.FinishNode(NodeOutcome::kFailed, shown, folder, failure);
      return;
    }
    // In the receipt first, so that an uninstallation removes it with the items.
    if (ReceiptRecorder* recorder = context_.Recorder()) {
      recorder->AddWritten(target, domain == InstallItem::kCurrentUser, replaced_);
    }
    context_.FinishNode(NodeOutcome::kInstalled, shown, folder, nullptr);
    outcome_->written.push_back(DesktopOutcome::Object{kind, target});
  }

  bool InReceipt(const HostPath& path, int domain) {
    // Without a recorder nothing is listed, and ForeignAt then depends on the callback alone.
    ReceiptRecorder* recorder = context_.Recorder();
    return recorder != nullptr && recorder->ListedAsItIs(path, domain == InstallItem::kCurrentUser);
  }

  InstallContext& context_;
  DesktopOutcome* outcome_;
  // Domains in which at least one entry was written; InstallDesktopParts places every icon once in
  // each.
  std::set<int> entryDomains_;
  // Domains where an entry with the package's mark was replaced, which lets Icon replace icons
  // there whose bytes differ.
  std::set<int> installedBefore_;
  // The folders to refresh, and whether they are the user's.
  std::set<std::pair<HostPath, bool>> refreshEntries_;
  std::set<std::pair<HostPath, bool>> refreshThemes_;
  bool replaced_ = false;  // of the last ForeignAt
};

}  // namespace

namespace {

// The text of the first entry written; empty when there is none.
std::string FirstEntry(const DesktopOutcome& outcome) {
  // An entry that cannot be read back is passed over in favour of the next one written.
  for (const DesktopOutcome::Object& object : outcome.written) {
    std::string text;
    if (object.kind == DesktopOutcome::Kind::kEntry &&
        ReadWholeFile(object.path, &text, kMaxEntryBytes)) {
      return text;
    }
  }
  return std::string();
}

}  // namespace

std::string InstalledApplicationName(const DesktopOutcome& outcome) {
  return DesktopEntryValue(FirstEntry(outcome), "Name");
}

bool StartInstalledApplication(const DesktopOutcome& outcome) {
  // The entry is read from where it was placed, not from the bundle, because there its relative
  // Exec and Path values have been made absolute for the item's folder.
  const std::string entry = FirstEntry(outcome);
  std::vector<std::string> arguments;
  return !entry.empty() && SplitExecLine(DesktopEntryValue(entry, "Exec"), &arguments) &&
         platform::system::StartDetached(arguments, DesktopEntryValue(entry, "Path"));
}

DesktopFolders DesktopFoldersOf(int domain) {
  DesktopFolders folders;
  // 0 stands for a domain without desktop folders and leads to the empty result below.
  SInt16 constant = domain == InstallItem::kCurrentUser ? kUserDomain
                    : domain == InstallItem::kAllUsers  ? kLocalDomain
                                                        : 0;
  if (constant == 0) return folders;
  FSRef entries, icons, commands;
  // The three paths are filled together or not at all, which is why ItemFolder need test only
  // entries. The false asks for no folder to be created; Write makes one when something goes into
  // it.
  if (FSFindFolder(constant, kDesktopEntriesFolderType, false, &entries) == noErr &&
      FSFindFolder(constant, kIconThemesFolderType, false, &icons) == noErr &&
      FSFindFolder(constant, kCommandsFolderType, false, &commands) == noErr) {
    folders.entries = entries.hostPath;
    folders.icons = icons.hostPath;
    folders.commands = commands.hostPath;
  }
  return folders;
}

void RefreshDesktopEntries(const HostPath& folder, bool user) {
  const std::string database = platform::system::FindProgram("update-desktop-database");
  // The tool's result is not looked at: the entries are in place by now, and a failed refresh does
  // not undo or fail them.
  if (!database.empty()) platform::system::RunProgram(database, {"-q", folder.Bytes()}, user);
}

void RefreshIconTheme(const HostPath& theme, bool user) {
  const std::string cache = platform::system::FindProgram("gtk-update-icon-cache");
  if (!cache.empty() && (KindAt(theme.JoinHost("icon-theme.cache")) != PlacedKind::kNothing ||
                         KindAt(theme.JoinHost("index.theme")) != PlacedKind::kNothing)) {
    // -f rebuilds a cache that looks current. -t lets the tool work without index.theme, which the
    // condition above allows when only a cache is there.
    platform::system::RunProgram(cache, {"-q", "-f", "-t", theme.Bytes()}, user);
  }
}

void InstallDesktopParts(InstallContext& context, const DesktopParts& parts,
                         const std::vector<const InstallItem*>& items,
                         const std::vector<bool>& installed, DesktopOutcome* outcome) {
  *outcome = DesktopOutcome();
  Placer placer(context, outcome);
  // The first icon's name is given to every entry and replaces its Icon values. With no icons the
  // name is empty and the entries keep their own.
  const std::string iconName = parts.icons.empty() ? std::string() : parts.icons.front().name;
  for (const DesktopEntryPart& part : parts.entries) {
    HostPath folder;
    const char* failure = ItemFolder(part.item, items, installed, &folder);
    if (failure != nullptr) {
      context.FinishNode(NodeOutcome::kFailed, part.name, HostPath(), failure);
      continue;
    }
    // The index is in range here, because ItemFolder returned null only after checking part.item.
    placer.Entry(part, iconName, folder, items[part.item - 1]->domain);
  }
  // The icons go beside the entries that were written.
  for (const DesktopIconPart& part : parts.icons) {
    // Without any entry each icon fails once here and the loop below does nothing. With entries in
    // both the user's and the all-users domain, each icon is placed twice, as two nodes.
    if (placer.EntryDomains().empty()) {
      context.FinishNode(NodeOutcome::kFailed, part.name + ".png", HostPath(),
                         "no desktop entry of the package was written");
    }
    for (int domain : placer.EntryDomains()) placer.Icon(part, domain);
  }
  for (const DesktopCommandPart& part : parts.commands) {
    HostPath folder;
    const char* failure = ItemFolder(part.item, items, installed, &folder);
    if (failure != nullptr) {
      context.FinishNode(NodeOutcome::kFailed, part.name, HostPath(), failure);
      continue;
    }
    placer.Command(part, folder, items[part.item - 1]->domain);
  }
  // Last, so that the tools see everything that was written.
  placer.Refresh();
}
