#include "install/InstallCheck.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "files/BundleInfo.h"
#include "files/BundleResources.h"
#include "files/TargetChecks.h"
#include "files/WholeFile.h"
#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "install/InstallItem.h"
#include "install/Receipt.h"

namespace {

// The head of a sidecar as the file layer writes it, before the resource fork.
constexpr uint64_t kSidecarHead = 82;

uint64_t RoundUp(uint64_t bytes, uint64_t block) { return (bytes + block - 1) / block * block; }

// Folders between existing and folder (a folder below it): those that will be made.
uint64_t LevelsBetween(const HostPath& existing, const HostPath& folder) {
  uint64_t levels = 0;
  for (HostPath up = folder; up.Bytes() != existing.Bytes() && up.Bytes() != "/";
       up = up.Parent()) {
    ++levels;
  }
  return levels;
}

// A name too long to show whole: its first kShownName bytes (never half a character)
// and "...".
constexpr size_t kShownName = 60;
std::string Shortened(const std::string& name) {
  if (name.size() <= kShownName) return name;
  size_t cut = kShownName;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut) + "...";
}

// Paths as long as this are never made: the installation tells them without trying what
// is below them, and neither does the check.
constexpr size_t kLongestPath = 4096;

// A receipt line without its path: kind, mode, size, hash and the fields after them.
constexpr uint64_t kReceiptLineBytes = 112;
// What the receipt's folder holds beyond its text: the folder itself, Contents, MacOS,
// Frameworks and the uninstall link.
constexpr int64_t kReceiptFolderObjects = 5;

}  // namespace

struct InstallCheck::Walk {
  InstallCheck& check;
  Volume* volume = nullptr;
  uint64_t* receiptText = nullptr;  // the receipt's bytes in the domain of the item walked
  BundleResources resources;        // where payloads are, for files whose sizes are not stored

  uint64_t PayloadSize(std::string_view name) {
    PlacedObject payload;
    GetPlacedObject(HostPath(resources.PlacedFolder()).JoinMacRoman(name), &payload);
    return payload.allocated;
  }

  static bool HasSidecar(const InstallFile& file) {
    return file.hasResource || file.file_type != 0 || file.creator_type != 0 || file.fdflags != 0;
  }

  uint64_t FileBytes(const InstallFile& file) {
    const uint64_t block = volume->blockSize;
    uint64_t bytes = 0;
    if (file.hasData) {
      bytes += RoundUp(
          file.dsize >= 0 ? static_cast<uint64_t>(file.dsize) : PayloadSize(file.DataName()),
          block);
    }
    uint64_t resource = 0;
    if (file.hasResource) {
      const int64_t size = file.ResourceSize();
      resource = size >= 0 ? static_cast<uint64_t>(size) : PayloadSize(file.ResourceName());
    }
    if (HasSidecar(file)) bytes += RoundUp(kSidecarHead + resource, block);
    return bytes;
  }

  void Add(int64_t bytes) { volume->added += bytes; }
  void AddObjects(int64_t objects) { volume->objectsAdded += objects; }

  // One node below destination (empty: the node names its own path), which exists, or
  // holds nothing yet (then nothing below it is looked up).
  void Node(const InstallItem& node, const HostPath& destination, bool destinationExists,
            int policy) {
    const std::string_view name = node.NodeName();
    if (InstallItem::RefusalOf(name, destination) != nullptr) return;
    const HostPath target = InstallItem::TargetPath(name, destination);
    if (target.Name().size() + 2 > volume->nameMax) {
      check.Note(Cause::kLongName, HostPath(volume->mountPoint), std::string(target.Name()));
      return;
    }
    if (target.Bytes().size() >= kLongestPath) return;
    if (receiptText != nullptr) *receiptText += kReceiptLineBytes + target.Bytes().size();

    PlacedObject there;
    if (destinationExists) GetPlacedObject(target, &there);
    const bool kept = there.exists && policy == InstallItem::kNever;
    switch (node.kind) {
      case InstallItem::kFile: {
        if (kept || there.isFolder) return;  // kept, or told by the installation
        if (there.locked) check.Note(Cause::kLocked, target);
        const InstallFile& file = static_cast<const InstallFile&>(node);
        Add(static_cast<int64_t>(FileBytes(file)) - static_cast<int64_t>(there.allocated));
        AddObjects(1 + (HasSidecar(file) ? 1 : 0) - (there.exists ? 1 : 0));
        return;
      }
      case InstallItem::kFolder: {
        if (kept) {
          // Entered: it is written into. Anything but a folder there is told by the
          // installation, and nothing below is tried.
          if (!there.isFolder) return;
          check.NoteAccess(GetWriteAccess(target), target);
          for (const auto& child : node.Children()) Node(*child, target, true, policy);
          return;
        }
        // Made, or built beside the old one and swapped in.
        if (there.locked) check.Note(Cause::kLocked, target);
        Add(static_cast<int64_t>(volume->blockSize));
        AddObjects(static_cast<const InstallFolder&>(node).fdflags != 0 ? 2 : 1);
        for (const auto& child : node.Children()) Node(*child, target, false, policy);
        return;
      }
      default:
        // A link takes no blocks of its own, but an object, in place of what it replaces.
        AddObjects(there.exists ? 0 : 1);
        return;
    }
  }
};

InstallCheck::Volume* InstallCheck::VolumeOf(const HostPath& existing) {
  VolumeRoom room;
  if (!GetVolumeRoom(existing, &room)) return nullptr;
  for (Volume& volume : volumes_) {
    if (volume.id == room.volumeID) return &volume;
  }
  Volume volume;
  volume.id = room.volumeID;
  volume.blockSize = room.blockSize;
  volume.nameMax = room.nameMax != 0 ? room.nameMax : 255;
  volume.mountPoint = HostPath(room.mountPoint);
  volume.available = room.available;
  volume.countsObjects = room.countsObjects;
  volume.objectsAvailable = room.objectsAvailable;
  volumes_.push_back(volume);
  return &volumes_.back();
}

void InstallCheck::Note(Cause cause, const HostPath& place, const std::string& name) {
  // Locks and long names are told once, with a count; the rest once for each place.
  const bool counted = cause == Cause::kLocked || cause == Cause::kLongName;
  for (Problem& problem : problems_) {
    if (problem.cause != cause) continue;
    if (counted) {
      ++problem.more;
      return;
    }
    if (problem.place.Bytes() == place.Bytes()) return;
  }
  Problem problem;
  problem.cause = cause;
  problem.place = place;
  problem.name = name;
  problems_.push_back(problem);
}

void InstallCheck::NoteAccess(WriteAccess access, const HostPath& place) {
  switch (access) {
    case WriteAccess::kDenied:
      Note(Cause::kNeedsRights, place);
      return;
    case WriteAccess::kLocked:
      Note(Cause::kLocked, place);
      return;
    case WriteAccess::kReadOnly:
      Note(Cause::kReadOnly, place);
      return;
    default:
      return;
  }
}

bool InstallCheck::Run(const std::vector<std::unique_ptr<InstallItem>>& items) {
  problems_.clear();
  volumes_.clear();
  // The walk of one top-level child holds a volume of the list, which grows only between
  // such walks.
  Walk walk{*this, nullptr, nullptr, BundleResources()};
  uint64_t receiptText[2] = {0, 0};  // the user's, the system's
  bool receiptWritten[2] = {false, false};
  for (const auto& item : items) {
    HostPath folder;
    if (!item->PlannedFolder(&folder)) continue;  // told by the installation
    const int domain = item->domain == InstallItem::kCurrentUser ? 0 : 1;
    receiptWritten[domain] = true;
    walk.receiptText = &receiptText[domain];
    if (folder.empty()) {
      // Each child names its own path, in a folder that must be there.
      for (const auto& child : item->Children()) {
        if (InstallItem::RefusalOf(child->NodeName(), folder) != nullptr) continue;
        const HostPath parent = InstallItem::TargetPath(child->NodeName(), folder).Parent();
        const WriteAccess access = GetWriteAccess(parent);
        if (access == WriteAccess::kMissing) continue;
        NoteAccess(access, parent);
        walk.volume = VolumeOf(parent);
        if (walk.volume != nullptr) walk.Node(*child, folder, true, item->replace);
      }
      continue;
    }
    const HostPath existing = NearestExistingFolder(folder);
    const bool exists = existing.Bytes() == folder.Bytes();
    // A lock is told where it is; the rights, for the folder the user asked for.
    const WriteAccess access = GetWriteAccess(existing);
    NoteAccess(access, access == WriteAccess::kLocked ? existing : folder);
    walk.volume = VolumeOf(existing);
    if (walk.volume == nullptr) continue;
    const uint64_t levels = LevelsBetween(existing, folder);
    walk.Add(static_cast<int64_t>(levels * walk.volume->blockSize));
    walk.AddObjects(static_cast<int64_t>(levels));
    for (const auto& child : item->Children()) walk.Node(*child, folder, exists, item->replace);
  }
  // A bundle without an identifier keeps no receipt.
  std::string identifier;
  if (GetBundleInfoString("CFBundleIdentifier", &identifier) &&
      Receipt::ValidIdentifier(identifier)) {
    for (int domain = 0; domain < 2; ++domain) {
      if (receiptWritten[domain]) AddReceipt(domain == 0, receiptText[domain]);
    }
  }
  for (Volume& volume : volumes_) {
    if (volume.added > 0) {
      const uint64_t added = static_cast<uint64_t>(volume.added);
      volume.needed = added + kMarginBlocks * volume.blockSize + added / 100;
      if (volume.needed > volume.available) {
        NoteShortfall(Cause::kNoRoom, volume, volume.needed, volume.available);
      }
    }
    if (volume.countsObjects && volume.objectsAdded > 0) {
      const uint64_t added = static_cast<uint64_t>(volume.objectsAdded);
      volume.objectsNeeded = added + kMarginObjects + added / 100;
      if (volume.objectsNeeded > volume.objectsAvailable) {
        NoteShortfall(Cause::kNoObjects, volume, volume.objectsNeeded, volume.objectsAvailable);
      }
    }
  }
  std::stable_sort(problems_.begin(), problems_.end(),
                   [](const Problem& a, const Problem& b) { return a.cause < b.cause; });
  return Passed();
}

void InstallCheck::AddReceipt(bool user, uint64_t text) {
  const HostPath receipts = Receipt::FolderPath(user);
  if (receipts.empty()) return;
  Volume* volume = VolumeOf(NearestExistingFolder(receipts));
  if (volume == nullptr) return;
  // The receipt is written beside the spool of its lines, so its text counts twice;
  // then comes the uninstall program, a copy of this bundle's own.
  uint64_t bytes = 2 * RoundUp(text, volume->blockSize);
  int64_t objects = kReceiptFolderObjects + 2;
  const HostPath bundle = GetBundleFolderHostPath();
  for (const char* part : Receipt::kUninstallerParts) {
    const long long size = bundle.empty() ? -1 : FileSizeOf(bundle.JoinHost(part));
    if (size < 0) continue;
    bytes += RoundUp(static_cast<uint64_t>(size), volume->blockSize);
    ++objects;
  }
  bytes += static_cast<uint64_t>(kReceiptFolderObjects) * volume->blockSize;
  volume->added += static_cast<int64_t>(bytes);
  volume->objectsAdded += objects;
}

void InstallCheck::NoteShortfall(Cause cause, const Volume& volume, uint64_t needed,
                                 uint64_t available) {
  Problem problem;
  problem.cause = cause;
  problem.place = volume.mountPoint;
  problem.needed = needed;
  problem.available = available;
  problems_.push_back(problem);
}

bool InstallCheck::OnlyRightsMissing() const {
  return !problems_.empty() &&
         std::all_of(problems_.begin(), problems_.end(),
                     [](const Problem& p) { return p.cause == Cause::kNeedsRights; });
}

std::string InstallCheck::FormatBytes(uint64_t bytes, bool roundUp) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  int unit = 0;
  uint64_t scale = 1000;
  while (unit < 5 && bytes / scale >= 1000) {
    scale *= 1000;
    ++unit;
  }
  // Tenths below 10 of a unit, whole units above.
  const uint64_t step = bytes / scale < 10 ? scale / 10 : scale;
  const uint64_t steps = roundUp ? bytes / step + (bytes % step != 0 ? 1 : 0) : bytes / step;
  char text[32];
  if (step == scale) {
    snprintf(text, sizeof text, "%" PRIu64 " %s", steps, kUnits[unit]);
  } else {
    snprintf(text, sizeof text, "%" PRIu64 ".%" PRIu64 " %s", steps / 10, steps % 10, kUnits[unit]);
  }
  return text;
}

std::string InstallCheck::Describe(const Problem& problem) {
  const std::string place = problem.place.Bytes();
  const std::string more =
      problem.more > 0 ? " (and " + std::to_string(problem.more) + " more)" : std::string();
  switch (problem.cause) {
    case Cause::kNeedsRights:
      return "needs administrator rights to write " + place + ": run it with sudo";
    case Cause::kLocked:
      return place + " is locked" + more + ": unlock it to install";
    case Cause::kReadOnly:
      return "cannot write " + place + ": its file system is read-only";
    case Cause::kLongName:
      return "the name \"" + Shortened(problem.name) + "\" is too long for the file system of " +
             place + more;
    case Cause::kNoRoom:
      return "needs " + FormatBytes(problem.needed, true) + " on " + place + ", " +
             FormatBytes(problem.available, false) + " free";
    case Cause::kNoObjects:
      return "needs " + std::to_string(problem.needed) + " inodes (files and folders) on " + place +
             ", " + std::to_string(problem.available) + " free";
  }
  return std::string();
}
